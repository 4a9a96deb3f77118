#include "boardlink/libusbbackend.h"

#include "boardlink/libusbinterface.h"

#include <libusb.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace {

using DeviceList = std::unique_ptr<libusb_device *, void (*)(libusb_device **)>;
using ConfigDescriptor =
    std::unique_ptr<libusb_config_descriptor, void (*)(libusb_config_descriptor *)>;

// The 1 also drops the list's reference to each device; one opened during the visit survives,
// because its handle holds a reference of its own.
void freeDeviceList(libusb_device **list) { libusb_free_device_list(list, 1); }

std::string devicePrefix(libusb_device *device)
{
    std::string prefix = "usb:" + std::to_string(libusb_get_bus_number(device));
    uint8_t ports[8];
    const int count = libusb_get_port_numbers(device, ports, int(sizeof ports));
    // Zero means no port path and a negative count is an error; both fall back to the bus address,
    // which can change on a re-plug.
    if (count <= 0)
        return prefix + "@" + std::to_string(libusb_get_device_address(device));
    // On bus 1, ports {2, 4} give "usb:1-2.4".
    for (int i = 0; i < count; ++i)
        prefix += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return prefix;
}

UsbSpeed speedOf(libusb_device *device)
{
    switch (libusb_get_device_speed(device)) {
    case LIBUSB_SPEED_LOW:
        return UsbSpeed::Low;
    case LIBUSB_SPEED_FULL:
        return UsbSpeed::Full;
    case LIBUSB_SPEED_HIGH:
        return UsbSpeed::High;
    case LIBUSB_SPEED_SUPER:
    case LIBUSB_SPEED_SUPER_PLUS:
        return UsbSpeed::Super;
    default:
        return UsbSpeed::Unknown;
    }
}

UsbDeviceDescriptor deviceSummary(libusb_device *device, const libusb_device_descriptor &d)
{
    UsbDeviceDescriptor out;
    out.speed = speedOf(device);
    out.idVendor = d.idVendor;
    out.idProduct = d.idProduct;
    out.bDeviceClass = d.bDeviceClass;
    out.bDeviceSubClass = d.bDeviceSubClass;
    out.bDeviceProtocol = d.bDeviceProtocol;
    return out;
}

UsbInterfaceDescriptor interfaceSummary(const libusb_interface_descriptor &d)
{
    UsbInterfaceDescriptor out;
    out.bInterfaceNumber = d.bInterfaceNumber;
    out.bNumEndpoints = d.bNumEndpoints;
    out.bInterfaceClass = d.bInterfaceClass;
    out.bInterfaceSubClass = d.bInterfaceSubClass;
    out.bInterfaceProtocol = d.bInterfaceProtocol;
    return out;
}

// The first bulk endpoint of the interface in the given direction, or 0.
uint8_t firstBulkEndpoint(const libusb_interface_descriptor &d, uint8_t direction)
{
    // The transfer type is in the low attribute bits and the direction in the top address bit:
    // 0x81 masked with 0x80 gives 0x80, which is IN.
    for (int i = 0; i < d.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor &e = d.endpoint[i];
        if ((e.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK
            && (e.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == direction)
            return e.bEndpointAddress;
    }
    // Zero can mean "none" because endpoint 0 is the control endpoint, never a bulk one.
    return 0;
}

// Calls `visit` for the first alternate setting of every interface of every
// device, in enumeration order, until it returns true.
using InterfaceVisitor = std::function<bool(libusb_device *, const libusb_device_descriptor &,
                                            const libusb_interface_descriptor &,
                                            const std::string &name)>;

// The device and descriptors handed to `visit` are freed once the walk moves on or ends, so a
// visitor must copy what it keeps.
void visitInterfaces(libusb_context *context, const InterfaceVisitor &visit)
{
    // libusb takes a null context as its default one, so a backend that failed to start has to
    // stop here.
    if (!context)
        return;
    libusb_device **raw = nullptr;
    const ssize_t count = libusb_get_device_list(context, &raw);
    if (count < 0)
        return;
    // From here the list is freed on every way out, including the early return when a visitor is
    // done.
    DeviceList devices(raw, freeDeviceList);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device *device = raw[i];
        libusb_device_descriptor deviceDescriptor;
        libusb_config_descriptor *rawConfig = nullptr;
        if (libusb_get_device_descriptor(device, &deviceDescriptor) != 0
            || libusb_get_active_config_descriptor(device, &rawConfig) != 0)
            continue;  // unconfigured, or its descriptors cannot be read
        ConfigDescriptor config(rawConfig, libusb_free_config_descriptor);
        const std::string prefix = devicePrefix(device);
        for (int k = 0; k < config->bNumInterfaces; ++k) {
            const libusb_interface &interface = config->interface[k];
            // Without a setting there is no altsetting[0] to read.
            if (interface.num_altsetting < 1)
                continue;
            const libusb_interface_descriptor &setting = interface.altsetting[0];
            const std::string name = prefix + ":" + std::to_string(setting.bInterfaceNumber);
            if (visit(device, deviceDescriptor, setting, name))
                return;
        }
    }
}

// A libusb error code; on success `handle` is open with the interface claimed.
int openAndClaim(libusb_device *device, int interfaceNumber, libusb_device_handle *&handle)
{
    int error = libusb_open(device, &handle);
    if (error != 0)
        return error;
    // Where the platform cannot detach a kernel driver this fails
    // harmlessly; claiming then reports the conflict.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // Auto-detach takes effect during the claim, so it has to be switched on before it.
    error = libusb_claim_interface(handle, interfaceNumber);
    // After a failed claim `handle` still holds the closed pointer, so callers may use it only
    // when 0 is returned.
    if (error != 0)
        libusb_close(handle);
    return error;
}

// libusb says only "Other error" when it could not get the descriptors of
// its event loop; the system's reason is what a user can act on.
std::shared_ptr<libusb_context> startLibusb(std::string &failure)
{
    libusb_context *context = nullptr;
    errno = 0;
    const int error = libusb_init(&context);
    if (error != 0) {
        const int why = errno;
        failure = std::string("USB access unavailable: ") + libusb_strerror(error);
        if (why == EMFILE || why == ENFILE)
            failure += " (too many open files, see ulimit -n)";
        else if (why == ENOMEM)
            failure += " (too little memory, see ulimit -v)";
        std::fprintf(stderr, "%s\n", failure.c_str());
        return nullptr;
    }
    return std::shared_ptr<libusb_context>(context, libusb_exit);
}

// Called while libusb handles events, which may happen on a thread waiting in a synchronous
// transfer on the same context; hence the atomic flag and no other work here.
int LIBUSB_CALL noteBusChange(libusb_context *, libusb_device *, libusb_hotplug_event,
                              void *changed)
{
    *static_cast<std::atomic<bool> *>(changed) = true;
    return 0;   // stay registered
}

}  // namespace

LibusbBackend::LibusbBackend() : context(startLibusb(failure))
{
    watchHotplug();
}

// The callback holds a pointer to `changed`, and open interfaces can keep the context alive after
// this object, so it has to be deregistered first.
LibusbBackend::~LibusbBackend()
{
    if (hotplugHandle != 0)
        libusb_hotplug_deregister_callback(context.get(), hotplugHandle);
}

void LibusbBackend::watchHotplug()
{
    if (!context || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return;
    libusb_hotplug_callback_handle handle = 0;
    const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    // With no flags set, libusb does not announce devices already present; `changed` starts out
    // true to cover them.
    const int error = libusb_hotplug_register_callback(
        context.get(), libusb_hotplug_event(events), libusb_hotplug_flag(0),
        LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        noteBusChange, &changed, &handle);
    // The handle is kept only on success, since 0 is what tells busChanged and reportsBusChanges
    // that there are no events.
    if (error == LIBUSB_SUCCESS)
        hotplugHandle = handle;
}

// Never waits: the events already queued are handled and the poll goes on.
bool LibusbBackend::busChanged()
{
    if (hotplugHandle != 0) {
        timeval none = {0, 0};
        libusb_handle_events_timeout_completed(context.get(), &none, nullptr);
    }
    // Reading and clearing in one step keeps an event from another thread from being lost in
    // between. The first call returns true even if nothing was plugged in.
    return changed.exchange(false);
}

std::vector<UsbListedInterface> LibusbBackend::listInterfaces()
{
    std::vector<UsbListedInterface> listed;
    visitInterfaces(context.get(), [&](libusb_device *device, const libusb_device_descriptor &d,
                                       const libusb_interface_descriptor &i,
                                       const std::string &name) {
        listed.push_back({name, deviceSummary(device, d), interfaceSummary(i)});
        return false;
    });
    return listed;
}

std::vector<std::string> LibusbBackend::enumerateInterfaces()
{
    std::vector<std::string> names;
    visitInterfaces(context.get(), [&](libusb_device *, const libusb_device_descriptor &,
                                       const libusb_interface_descriptor &,
                                       const std::string &name) {
        names.push_back(name);
        return false;
    });
    return names;
}

bool LibusbBackend::describe(const std::string &name, UsbDeviceDescriptor &device,
                             UsbInterfaceDescriptor &interface)
{
    bool found = false;
    visitInterfaces(context.get(), [&](libusb_device *listed, const libusb_device_descriptor &d,
                                       const libusb_interface_descriptor &i,
                                       const std::string &candidate) {
        if (candidate != name)
            return false;
        device = deviceSummary(listed, d);
        interface = interfaceSummary(i);
        found = true;
        return true;
    });
    return found;
}

std::unique_ptr<UsbInterface> LibusbBackend::open(const std::string &name, UsbResult *why)
{
    // Until the name is found.
    UsbResult result = context ? UsbResult::NoDevice : UsbResult::Error;
    std::unique_ptr<UsbInterface> opened;
    visitInterfaces(context.get(), [&](libusb_device *device, const libusb_device_descriptor &d,
                                       const libusb_interface_descriptor &i,
                                       const std::string &candidate) {
        if (candidate != name)
            return false;
        const uint8_t bulkIn = firstBulkEndpoint(i, LIBUSB_ENDPOINT_IN);
        const uint8_t bulkOut = firstBulkEndpoint(i, LIBUSB_ENDPOINT_OUT);
        if (!bulkIn || !bulkOut) {
            result = UsbResult::Error;  // not an interface we can talk through
            return true;
        }
        libusb_device_handle *handle = nullptr;
        result = usbResultFromLibusb(openAndClaim(device, i.bInterfaceNumber, handle));
        if (result == UsbResult::Ok)
            opened = std::make_unique<LibusbInterface>(context, handle, name, deviceSummary(device, d),
                                                       d.iSerialNumber, interfaceSummary(i),
                                                       bulkIn, bulkOut);
        return true;
    });
    if (why)
        *why = result;
    return opened;
}
