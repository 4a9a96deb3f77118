#pragma once
// The USB backend for real boards, on libusb-1.0. Nothing else in the
// program includes libusb.h.

#include "boardlink/usbbackend.h"

#include <atomic>
#include <memory>

struct libusb_context;
struct libusb_device;
struct libusb_interface_descriptor;

// Lists every interface of every device's active configuration and opens
// one with its bulk-in and bulk-out endpoint. An interface is named
// "usb:<bus>-<port path>:<interface number>", for example "usb:1-2.4:0",
// so the name survives a re-plug into the same port. A device whose port is
// unknown (a root hub) is named by its bus address instead: "usb:1@1:0".
// Where libusb has hot-plug support, arrivals and departures are taken from
// its events, so an idle poll need not list the bus.
class LibusbBackend : public UsbBackend {
public:
    LibusbBackend();
    ~LibusbBackend() override;

    // False when libusb could not start here (for example no USB file
    // system); the backend then finds nothing.
    bool isUsable() const { return context != nullptr; }
    std::string unavailableReason() const override { return failure; }

    std::vector<std::string> enumerateInterfaces() override;
    std::vector<UsbListedInterface> listInterfaces() override;
    bool reportsBusChanges() override { return hotplugHandle != 0; }
    bool busChanged() override;
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override;
    std::unique_ptr<UsbInterface> open(const std::string &name,
                                       UsbResult *why = nullptr) override;

private:
    void watchHotplug();

    std::string failure;   // set before the context is made
    // Shared with every open interface, which may outlive the backend.
    std::shared_ptr<libusb_context> context;
    int hotplugHandle = 0;   // 0 while no hot-plug callback is registered
    std::atomic<bool> changed{true};
};
