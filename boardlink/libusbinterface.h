#pragma once
// One claimed interface of a device opened through libusb.

#include "boardlink/usbbackend.h"

#include <memory>

struct libusb_context;
struct libusb_device_handle;

// What a libusb error code means to the transport.
UsbResult usbResultFromLibusb(int error);

class LibusbInterface : public UsbInterface {
public:
    // Takes over `handle`, whose interface `descriptor.bInterfaceNumber` is
    // already claimed; destruction releases it and closes the device.
    LibusbInterface(std::shared_ptr<libusb_context> context, libusb_device_handle *handle,
                    std::string name, const UsbDeviceDescriptor &device,
                    uint8_t serialIndex, const UsbInterfaceDescriptor &descriptor,
                    uint8_t bulkIn, uint8_t bulkOut);
    ~LibusbInterface() override;
    LibusbInterface(const LibusbInterface &) = delete;
    LibusbInterface &operator=(const LibusbInterface &) = delete;

    std::string name() const override { return interfaceName; }
    bool deviceDescriptor(UsbDeviceDescriptor &out) override;
    bool interfaceDescriptor(UsbInterfaceDescriptor &out) override;
    bool serialNumber(std::string &out) override;
    UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs,
                       size_t &transferred) override;
    UsbResult bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs,
                        size_t &transferred) override;

private:
    UsbResult transfer(uint8_t endpoint, uint8_t *buffer, size_t length, unsigned timeoutMs,
                       size_t &transferred);
    bool deviceGone();

    std::shared_ptr<libusb_context> context;  // declared first: outlives the handle
    libusb_device_handle *handle;
    std::string interfaceName;
    UsbDeviceDescriptor device;
    uint8_t serialIndex;
    UsbInterfaceDescriptor descriptor;
    uint8_t bulkIn;
    uint8_t bulkOut;
};
