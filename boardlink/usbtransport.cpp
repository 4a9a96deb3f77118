#include "boardlink/usbtransport.h"

#include "boardlink/usbbackendselect.h"

#include <algorithm>
#include <climits>

namespace {

UsbResult lastError = UsbResult::Ok;
unsigned readWaitLimitMs = kUsbDefaultReadWaitLimitMs;
std::string accessDeniedName;

const uint16_t kBootloaderVendors[] = {0x18D1, 0x8087, 0x0451, 0x0502, 0x0FCE, 0x05C6,
                                       0x22B8, 0x0955, 0x413C, 0x2314, 0x0B05, 0x0BB4};

int fail(UsbResult why)
{
    lastError = why;
    return -1;
}

bool isOpen(const UsbHandle *handle)
{
    return handle && handle->interface;
}

UsbInterfaceInfo describeInterface(const UsbDeviceDescriptor &device,
                                   const UsbInterfaceDescriptor &interface)
{
    UsbInterfaceInfo info;
    info.vendorId = device.idVendor;
    info.productId = device.idProduct;
    info.deviceClass = device.bDeviceClass;
    info.deviceSubClass = device.bDeviceSubClass;
    info.deviceProtocol = device.bDeviceProtocol;
    info.interfaceClass = interface.bInterfaceClass;
    info.interfaceSubClass = interface.bInterfaceSubClass;
    info.interfaceProtocol = interface.bInterfaceProtocol;
    info.writable = true;
    return info;
}

bool accepts(const UsbInterfaceInfo &info, const UsbInterfaceDescriptor &interface,
             UsbInterfaceFilter filter)
{
    return interface.bNumEndpoints == 2 && filter(&info) == 0;
}

// A board we may not open still deserves a word to the user, so remember it
// when its descriptors would have been accepted.
void noteIfDenied(UsbBackend *backend, const std::string &name, UsbResult why,
                  UsbInterfaceFilter filter)
{
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    if (why == UsbResult::AccessDenied && accessDeniedName.empty()
        && backend->describe(name, device, interface)
        && accepts(describeInterface(device, interface), interface, filter))
        accessDeniedName = name;
}

// Only interfaces of the vendor-specific class the bootloader's download
// interface belongs to are opened at all: opening claims the interface, and
// claiming a keyboard's or a disk's would take it from its kernel driver.
bool ofDownloadClass(UsbBackend *backend, const std::string &name)
{
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    return backend->describe(name, device, interface) && interface.bInterfaceClass == 0xFF
           && interface.bInterfaceSubClass == 0x42;
}

UsbHandle *openInterface(UsbBackend *backend, const std::string &name, UsbResult &why)
{
    why = UsbResult::Error;
    auto interface = backend->open(name, &why);
    if (!interface) {
        lastError = why == UsbResult::Ok ? UsbResult::Error : why;
        return nullptr;
    }
    auto handle = new UsbHandle;
    handle->name = interface->name();
    handle->interface = std::move(interface);
    if (handle->name.empty()) {
        freeUsbHandle(handle);
        why = UsbResult::Error;
        lastError = why;
        return nullptr;
    }
    why = UsbResult::Ok;
    return handle;
}

} // namespace

UsbHandle *findUsbDevice(UsbInterfaceFilter filter)
{
    accessDeniedName.clear();
    UsbBackend *backend = usbBackend();
    if (!backend) {
        lastError = UsbResult::NoDevice;
        return nullptr;
    }
    for (const std::string &name : backend->enumerateInterfaces()) {
        if (!ofDownloadClass(backend, name))
            continue;
        UsbResult why;
        UsbHandle *handle = openInterface(backend, name, why);
        if (!handle) {
            noteIfDenied(backend, name, why, filter);
            continue;
        }
        if (matchUsbInterface(handle, filter))
            return handle;   // the first accepted interface wins
        freeUsbHandle(handle);
    }
    lastError = UsbResult::NoDevice;
    return nullptr;
}

UsbHandle *openUsbInterface(const std::string &name)
{
    UsbBackend *backend = usbBackend();
    if (!backend) {
        lastError = UsbResult::NoDevice;
        return nullptr;
    }
    UsbResult why;
    return openInterface(backend, name, why);
}

bool matchUsbInterface(UsbHandle *handle, UsbInterfaceFilter filter)
{
    if (!isOpen(handle))
        return false;
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    if (!handle->interface->deviceDescriptor(device) || !handle->interface->interfaceDescriptor(interface))
        return false;
    UsbInterfaceInfo info = describeInterface(device, interface);
    if (!handle->interface->serialNumber(info.serialNumber))
        info.serialNumber.clear();
    return accepts(info, interface, filter);
}

int isBootloaderInterface(const UsbInterfaceInfo *info)
{
    const bool knownVendor = std::find(std::begin(kBootloaderVendors), std::end(kBootloaderVendors),
                                       info->vendorId) != std::end(kBootloaderVendors);
    const bool downloadMode = info->interfaceClass == 0xFF && info->interfaceSubClass == 0x42
                              && info->interfaceProtocol == 0x03;
    return knownVendor && downloadMode ? 0 : -1;
}

unsigned usbTransferTimeoutMs(long long length)
{
    const long long ms = 500 + 8 * std::max(0LL, length);
    return ms > UINT_MAX ? UINT_MAX : unsigned(ms);
}

// A time-out only means the board has not answered yet, so the read is
// issued again; but a board that stays attached and never answers would
// block the program for good, so the attempts end once their time-outs add
// up to the wait limit. Counting the time-outs asked for, rather than the
// clock, keeps the bound the same whatever the backend does while it waits.
int usbRead(UsbHandle *handle, void *buffer, int length)
{
    return usbReadWithin(handle, buffer, length, readWaitLimitMs);
}

int usbReadWithin(UsbHandle *handle, void *buffer, int length, unsigned waitLimitMs)
{
    if (!isOpen(handle))
        return fail(UsbResult::NoDevice);
    if (length <= 0)
        return fail(UsbResult::Error);
    const unsigned timeoutMs = usbTransferTimeoutMs(length);
    const size_t piece = size_t(std::min(length, kUsbLargestTransfer));
    unsigned long long waitedMs = 0;
    for (;;) {
        size_t received = 0;
        const UsbResult result = handle->interface->bulkRead(static_cast<uint8_t *>(buffer), piece,
                                                             timeoutMs, received);
        if (result == UsbResult::Ok)
            return int(std::min(received, piece));
        if (result == UsbResult::Timeout) {
            waitedMs += timeoutMs;
            if (waitedMs < waitLimitMs)
                continue;
        }
        if (result == UsbResult::NoDevice)
            closeUsbHandle(handle);
        return fail(result);
    }
}

int usbWrite(UsbHandle *handle, const void *data, int length)
{
    if (!isOpen(handle))
        return fail(UsbResult::NoDevice);
    if (length <= 0)
        return fail(UsbResult::Error);
    const unsigned timeoutMs = usbTransferTimeoutMs(length);   // every piece waits as long
    const uint8_t *next = static_cast<const uint8_t *>(data);
    int remaining = length;
    while (remaining > 0) {
        const size_t piece = size_t(std::min(remaining, kUsbLargestTransfer));
        size_t written = 0;
        UsbResult result = handle->interface->bulkWrite(next, piece, timeoutMs, written);
        // A transfer that reports success but moves nothing would loop for ever.
        if (result == UsbResult::Ok && written == 0)
            result = UsbResult::Error;
        if (result != UsbResult::Ok) {
            if (result == UsbResult::NoDevice)
                closeUsbHandle(handle);
            return fail(result);
        }
        written = std::min(written, piece);
        next += written;
        remaining -= int(written);
    }
    return length;
}

void closeUsbHandle(UsbHandle *handle)
{
    if (!handle)
        return;
    handle->name.clear();
    handle->interface.reset();
}

void freeUsbHandle(UsbHandle *handle)
{
    closeUsbHandle(handle);
    delete handle;
}

UsbResult usbLastError() { return lastError; }
unsigned usbReadWaitLimitMs() { return readWaitLimitMs; }
void setUsbReadWaitLimitMs(unsigned milliseconds) { readWaitLimitMs = milliseconds; }
std::string usbAccessDeniedInterface() { return accessDeniedName; }
