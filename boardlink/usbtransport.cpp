#include "boardlink/usbtransport.h"

#include "boardlink/devicemonitor.h"
#include "boardlink/usbbackendselect.h"

#include <algorithm>
#include <climits>

namespace {

const uint16_t kBootloaderVendors[] = {0x18D1, 0x8087, 0x0451, 0x0502, 0x0FCE, 0x05C6,
                                       0x22B8, 0x0955, 0x413C, 0x2314, 0x0B05, 0x0BB4};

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

// Only interfaces whose descriptors the filter accepts are opened at all:
// opening claims the interface, and claiming a phone's debug interface, a
// keyboard's or a disk's would take it from whoever uses it. The serial
// number can be read only once opened, so the filter sees it empty here.
bool qualifies(const UsbListedInterface &listed, UsbInterfaceFilter filter)
{
    return accepts(describeInterface(listed.device, listed.interface), listed.interface, filter);
}

bool passedOver(const std::vector<std::string> &passOver, const std::string &name)
{
    return std::find(passOver.begin(), passOver.end(), name) != passOver.end();
}

} // namespace

UsbTransport::UsbTransport() : followsChoice(true), ownBackend(nullptr) {}

UsbTransport::UsbTransport(UsbBackend *backend) : followsChoice(false), ownBackend(backend) {}

UsbBackend *UsbTransport::backend() const
{
    return followsChoice ? usbBackend() : ownBackend;
}

DeviceMonitor *UsbTransport::monitorOf(UsbBackend *from)
{
    if (!monitor || monitor->backend() != from) {
        monitor = DeviceMonitor::of(from);
        listedGeneration = DeviceMonitor::kNeverListed;
    }
    return monitor.get();
}

std::vector<UsbListedInterface> UsbTransport::listInterfaces()
{
    UsbBackend *from = backend();
    if (!from)
        return {};
    DeviceMonitor::Listing listed = monitorOf(from)->listing();
    listedGeneration = listed.generation;
    return std::move(listed.interfaces);
}

std::vector<std::string> UsbTransport::interfaceNames()
{
    UsbBackend *from = backend();
    return from ? from->enumerateInterfaces() : std::vector<std::string>();
}

// The monitor counts the events for every transport on the backend, so one
// link seeing them takes nothing from another.
bool UsbTransport::busMayHaveChanged()
{
    UsbBackend *from = backend();
    if (!from || !monitor || monitor->backend() != from)
        return true;
    const bool changed = monitor->changedSince(listedGeneration);
    return changed || relistDue;
}

UsbHandle *UsbTransport::findDevice(UsbInterfaceFilter filter,
                                    const std::vector<std::string> &passOver)
{
    return findDevice(listInterfaces(), filter, passOver);
}

UsbHandle *UsbTransport::findDevice(const std::vector<UsbListedInterface> &present,
                                    UsbInterfaceFilter filter,
                                    const std::vector<std::string> &passOver)
{
    accessDeniedName.clear();
    busyName.clear();
    relistDue = false;
    UsbBackend *from = backend();
    if (!from) {
        lastResult = UsbResult::NoDevice;
        return nullptr;
    }
    for (const UsbListedInterface &listed : present) {
        if (passedOver(passOver, listed.name) || !qualifies(listed, filter))
            continue;
        // Whatever becomes of this board, the next search looks again: a
        // board handed out is back on the bus once dropped, and one that
        // could not be opened may be openable then.
        relistDue = true;
        UsbResult why;
        UsbHandle *handle = open(from, listed.name, why);
        if (!handle) {
            // A board we may not open still deserves a word to the user.
            if (why == UsbResult::AccessDenied && accessDeniedName.empty())
                accessDeniedName = listed.name;
            if (why == UsbResult::Busy && busyName.empty())
                busyName = listed.name;
            continue;
        }
        if (matchUsbInterface(handle, filter))
            return handle;   // the first accepted interface wins
        freeUsbHandle(handle);
    }
    lastResult = UsbResult::NoDevice;
    return nullptr;
}

UsbHandle *UsbTransport::openInterface(const std::string &name)
{
    UsbBackend *from = backend();
    if (!from) {
        lastResult = UsbResult::NoDevice;
        return nullptr;
    }
    UsbResult why;
    return open(from, name, why);
}

UsbHandle *UsbTransport::open(UsbBackend *from, const std::string &name, UsbResult &why)
{
    why = UsbResult::Error;
    auto interface = from->open(name, &why);
    if (!interface) {
        lastResult = why == UsbResult::Ok ? UsbResult::Error : why;
        return nullptr;
    }
    auto handle = new UsbHandle;
    handle->name = interface->name();
    handle->interface = std::move(interface);
    if (handle->name.empty()) {
        freeUsbHandle(handle);
        why = UsbResult::Error;
        lastResult = why;
        return nullptr;
    }
    why = UsbResult::Ok;
    return handle;
}

int UsbTransport::fail(UsbResult why)
{
    lastResult = why;
    return -1;
}

void UsbTransport::requestStop()
{
    std::lock_guard<std::mutex> lock(stopMutex);
    stopping = true;
    if (inTransfer)
        inTransfer->cancelTransfers();
}

bool UsbTransport::stopRequested() const
{
    std::lock_guard<std::mutex> lock(stopMutex);
    return stopping;
}

// The interface is noted under the lock, so a stop either finds the
// transfer to cancel or keeps it from starting; it cannot be freed while
// noted, as only this thread frees it, after the transfer.
bool UsbTransport::beginTransfer(UsbHandle *handle)
{
    std::lock_guard<std::mutex> lock(stopMutex);
    if (stopping)
        return false;
    inTransfer = handle->interface.get();
    return true;
}

void UsbTransport::endTransfer()
{
    std::lock_guard<std::mutex> lock(stopMutex);
    inTransfer = nullptr;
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

bool usbInterfaceQualifies(const UsbListedInterface &listed, UsbInterfaceFilter filter)
{
    return qualifies(listed, filter);
}

std::string usbPortName(const std::string &interfaceName)
{
    const size_t colon = interfaceName.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == interfaceName.size()
        || interfaceName.find(':') == colon)
        return interfaceName;
    const bool number = std::all_of(interfaceName.begin() + long(colon) + 1, interfaceName.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    return number ? interfaceName.substr(0, colon) : interfaceName;
}

bool usbSpeedIsSlow(UsbSpeed speed)
{
    return speed == UsbSpeed::Low || speed == UsbSpeed::Full;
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
//
// A full-speed board whose reply fills its last packet exactly sends no
// closing empty packet, so its reply often arrives with a time-out. What
// came is kept; the read goes on for the rest and ends with what it has
// when an attempt brings nothing more.
int UsbTransport::read(UsbHandle *handle, void *buffer, int length)
{
    return readWithin(handle, buffer, length, readLimitMs);
}

int UsbTransport::readWithin(UsbHandle *handle, void *buffer, int length, unsigned waitLimitMs)
{
    if (!isOpen(handle))
        return fail(UsbResult::NoDevice);
    if (length <= 0)
        return fail(UsbResult::Error);
    const unsigned timeoutMs = usbTransferTimeoutMs(length);
    const size_t piece = size_t(std::min(length, kUsbLargestTransfer));
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    size_t kept = 0;
    unsigned long long waitedMs = 0;
    for (;;) {
        if (!beginTransfer(handle))
            return fail(UsbResult::Cancelled);
        size_t received = 0;
        const UsbResult result = handle->interface->bulkRead(bytes + kept, piece - kept,
                                                             timeoutMs, received);
        endTransfer();
        received = std::min(received, piece - kept);
        if (result == UsbResult::Ok)
            return int(kept + received);
        if (result == UsbResult::Timeout) {
            kept += received;
            if (kept > 0 && (received == 0 || kept == piece))
                return int(kept);
            waitedMs += timeoutMs;
            if (waitedMs < waitLimitMs)
                continue;
            if (kept > 0)
                return int(kept);
        }
        if (result == UsbResult::NoDevice)
            closeUsbHandle(handle);
        return fail(result);
    }
}

int UsbTransport::write(UsbHandle *handle, const void *data, int length)
{
    if (!isOpen(handle))
        return fail(UsbResult::NoDevice);
    if (length <= 0)
        return fail(UsbResult::Error);
    // Every piece waits as long, but never past the write bound: at 8 ms a
    // byte a large packet would otherwise wait minutes on a stalled board.
    const unsigned timeoutMs = std::min(usbTransferTimeoutMs(length), writeLimitMs);
    const uint8_t *next = static_cast<const uint8_t *>(data);
    int remaining = length;
    while (remaining > 0) {
        const size_t piece = size_t(std::min(remaining, kUsbLargestTransfer));
        if (!beginTransfer(handle))
            return fail(UsbResult::Cancelled);
        size_t written = 0;
        UsbResult result = handle->interface->bulkWrite(next, piece, timeoutMs, written);
        endTransfer();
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

int UsbTransport::drain(UsbHandle *handle, unsigned timeoutMs)
{
    if (!isOpen(handle))
        return fail(UsbResult::NoDevice);
    std::vector<uint8_t> sink(512);
    int dropped = 0;
    while (dropped <= kUsbLargestTransfer) {
        if (!beginTransfer(handle))
            return fail(UsbResult::Cancelled);
        size_t received = 0;
        const UsbResult result = handle->interface->bulkRead(sink.data(), sink.size(),
                                                             std::max(1u, timeoutMs), received);
        endTransfer();
        dropped += int(std::min(received, sink.size()));
        if (result == UsbResult::NoDevice)
            closeUsbHandle(handle);
        if (result != UsbResult::Ok && result != UsbResult::Timeout)
            return fail(result);
        if (received == 0)
            return dropped;
    }
    return fail(UsbResult::Error);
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

// A driver time-out of 0 would mean no time-out at all.
void UsbTransport::setWriteWaitLimitMs(unsigned milliseconds)
{
    writeLimitMs = std::max(1u, milliseconds);
}
