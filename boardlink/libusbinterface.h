#pragma once
// One claimed interface of a device opened through libusb. Its bulk
// transfers are submitted asynchronously and waited for by handling libusb's
// events on the calling thread, so that another thread can cancel them.

#include "boardlink/usbbackend.h"

#include <memory>
#include <mutex>

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;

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
    void cancelTransfers() override;
    void resumeTransfers() override;

private:
    UsbResult transfer(uint8_t endpoint, uint8_t *buffer, size_t length, unsigned timeoutMs,
                       size_t &transferred);
    struct Completion;
    int submit(uint8_t endpoint, uint8_t *buffer, int length, unsigned timeoutMs,
               Completion *completion);
    void waitFor(Completion &completion);
    bool deviceGone();

    std::shared_ptr<libusb_context> context;  // declared first: outlives the handle
    libusb_device_handle *handle;
    std::string interfaceName;
    UsbDeviceDescriptor device;
    uint8_t serialIndex;
    UsbInterfaceDescriptor descriptor;
    uint8_t bulkIn;
    uint8_t bulkOut;

    // One transfer at a time, made once and reused. `inFlight` and
    // `cancelled` are shared with cancelTransfers() on other threads.
    std::unique_ptr<libusb_transfer, void (*)(libusb_transfer *)> bulk;
    std::mutex mutex;
    bool inFlight = false;
    bool cancelled = false;
};
