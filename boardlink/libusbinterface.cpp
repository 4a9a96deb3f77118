#include "boardlink/libusbinterface.h"

#include <libusb.h>

#include <algorithm>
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
      bulkOut(bulkOut)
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

UsbResult LibusbInterface::transfer(uint8_t endpoint, uint8_t *buffer, size_t length,
                                    unsigned timeoutMs, size_t &transferred)
{
    const int asked = int(std::min<size_t>(length, INT_MAX));
    int actual = 0;
    const int error = libusb_bulk_transfer(handle, endpoint, buffer, asked, &actual, timeoutMs);
    // Also after a time-out: part of the data may have moved before it.
    transferred = actual > 0 ? size_t(actual) : 0;
    // A device pulled out in the middle of a transfer often shows first as a
    // plain I/O error; only asking it again tells whether it is still there.
    if (error == LIBUSB_ERROR_IO && deviceGone())
        return UsbResult::NoDevice;
    return usbResultFromLibusb(error);
}

bool LibusbInterface::deviceGone()
{
    unsigned char status[2];
    const int error = libusb_control_transfer(
        handle, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_DEVICE,
        LIBUSB_REQUEST_GET_STATUS, 0, 0, status, sizeof status, 200);
    return error == LIBUSB_ERROR_NO_DEVICE;
}
