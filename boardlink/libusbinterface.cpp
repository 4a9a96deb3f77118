#include "boardlink/libusbinterface.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <climits>

UsbResult usbResultFromLibusb(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return UsbResult::Ok;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbResult::Timeout;
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbResult::NoDevice;
    case LIBUSB_ERROR_ACCESS:
        return UsbResult::AccessDenied;
    case LIBUSB_ERROR_BUSY:
        return UsbResult::Busy;
    default:
        return UsbResult::Error;
    }
}

LibusbInterface::LibusbInterface(std::shared_ptr<libusb_context> context,
                                 libusb_device_handle *handle, std::string name,
                                 const UsbDeviceDescriptor &device, uint8_t serialIndex,
                                 const UsbInterfaceDescriptor &descriptor, uint8_t bulkIn,
                                 uint8_t bulkOut)
    : context(std::move(context)), handle(handle), interfaceName(std::move(name)),
      device(device), serialIndex(serialIndex), descriptor(descriptor), bulkIn(bulkIn),
      bulkOut(bulkOut), bulk(libusb_alloc_transfer(0), libusb_free_transfer)
{
}

LibusbInterface::~LibusbInterface()
{
    // Fails harmlessly when the device is already gone.
    libusb_release_interface(handle, descriptor.bInterfaceNumber);
    libusb_close(handle);
}

bool LibusbInterface::deviceDescriptor(UsbDeviceDescriptor &out)
{
    out = device;
    return true;
}

bool LibusbInterface::interfaceDescriptor(UsbInterfaceDescriptor &out)
{
    out = descriptor;
    return true;
}

bool LibusbInterface::serialNumber(std::string &out)
{
    if (serialIndex == 0)
        return false;
    unsigned char text[256];
    const int length = libusb_get_string_descriptor_ascii(handle, serialIndex, text, sizeof text);
    if (length < 0)
        return false;
    out.assign(reinterpret_cast<const char *>(text), size_t(length));
    return true;
}

UsbResult LibusbInterface::bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs,
                                    size_t &transferred)
{
    return transfer(bulkIn, buffer, length, timeoutMs, transferred);
}

UsbResult LibusbInterface::bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs,
                                     size_t &transferred)
{
    // libusb takes one buffer type for both directions; an OUT transfer
    // only reads from it.
    return transfer(bulkOut, const_cast<uint8_t *>(data), length, timeoutMs, transferred);
}

// Runs on whichever thread handles the context's events: another link's,
// as the case may be. libusb reads `completed` under its own lock; the loop
// that waits reads `done`.
struct LibusbInterface::Completion {
    int completed = 0;
    std::atomic<bool> done{false};

    static void LIBUSB_CALL finished(libusb_transfer *transfer)
    {
        auto *completion = static_cast<Completion *>(transfer->user_data);
        completion->completed = 1;
        completion->done = true;
    }
};

namespace {

UsbResult resultOf(const libusb_transfer &transfer)
{
    switch (transfer.status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return UsbResult::Ok;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return UsbResult::Timeout;
    case LIBUSB_TRANSFER_CANCELLED:
        return UsbResult::Cancelled;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return UsbResult::NoDevice;
    default:   // an error on the wire, a stall, an overflow
        return UsbResult::Error;
    }
}

} // namespace

// libusb's own blocking transfer is this same submission and wait; doing it
// here lets cancelTransfers() reach the transfer while it waits.
UsbResult LibusbInterface::transfer(uint8_t endpoint, uint8_t *buffer, size_t length,
                                    unsigned timeoutMs, size_t &transferred)
{
    transferred = 0;
    if (!bulk)
        return UsbResult::Error;
    Completion completion;
    const int error = submit(endpoint, buffer, int(std::min<size_t>(length, INT_MAX)), timeoutMs,
                             &completion);
    if (error == LIBUSB_ERROR_INTERRUPTED)
        return UsbResult::Cancelled;
    if (error != LIBUSB_SUCCESS)
        return error == LIBUSB_ERROR_NO_DEVICE ? UsbResult::NoDevice : UsbResult::Error;
    waitFor(completion);
    {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight = false;
    }
    // Also after a time-out or a cancel: part of the data may have moved before it.
    transferred = bulk->actual_length > 0 ? size_t(bulk->actual_length) : 0;
    const UsbResult result = resultOf(*bulk);
    // A device pulled out in the middle of a transfer often shows first as a
    // plain I/O error; only asking it again tells whether it is still there.
    if (bulk->status == LIBUSB_TRANSFER_ERROR && deviceGone())
        return UsbResult::NoDevice;
    return result;
}

// Submitted under the lock, so a cancel either finds the transfer in
// flight or keeps it from starting.
int LibusbInterface::submit(uint8_t endpoint, uint8_t *buffer, int length, unsigned timeoutMs,
                            Completion *completion)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled)
        return LIBUSB_ERROR_INTERRUPTED;
    libusb_fill_bulk_transfer(bulk.get(), handle, endpoint, buffer, length, Completion::finished,
                              completion, timeoutMs);
    const int error = libusb_submit_transfer(bulk.get());
    inFlight = error == LIBUSB_SUCCESS;
    return error;
}

// The events are handled on this thread (or by another that handles them
// for the same context meanwhile) until the transfer has ended: completed,
// timed out, cancelled or failed. A transfer is never left behind in flight,
// since its buffer belongs to the caller.
void LibusbInterface::waitFor(Completion &completion)
{
    while (!completion.done) {
        const int error = libusb_handle_events_completed(context.get(), &completion.completed);
        if (error < 0 && error != LIBUSB_ERROR_INTERRUPTED) {
            libusb_cancel_transfer(bulk.get());
            // Keeps handling until the cancel has gone through.
        }
    }
}

void LibusbInterface::cancelTransfers()
{
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    if (inFlight)
        libusb_cancel_transfer(bulk.get());   // fails harmlessly when it has just ended
}

void LibusbInterface::resumeTransfers()
{
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = false;
}

bool LibusbInterface::deviceGone()
{
    unsigned char status[2];
    const int error = libusb_control_transfer(
        handle, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_DEVICE,
        LIBUSB_REQUEST_GET_STATUS, 0, 0, status, sizeof status, 200);
    return error == LIBUSB_ERROR_NO_DEVICE;
}
