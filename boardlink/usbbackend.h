#pragma once
// The small USB layer the board transport is written against. Plain C++:
// no Qt and no libusb here. Two implementations exist: the libusb one for
// real boards and the simulated board used by tests, benches and demos.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class UsbResult {
    Ok,
    Timeout,       // nothing arrived in time; the interface is still usable
    NoDevice,      // the device went away; the interface is dead
    AccessDenied,  // the device is there but we may not open it
    Error,         // anything else
    Busy           // the device is there but another program holds the interface
};

// The speed a device's link runs at, as the host negotiated it.
enum class UsbSpeed { Unknown, Low, Full, High, Super };

struct UsbDeviceDescriptor {
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint8_t bDeviceClass = 0;
    uint8_t bDeviceSubClass = 0;
    uint8_t bDeviceProtocol = 0;
    UsbSpeed speed = UsbSpeed::Unknown;
};

struct UsbInterfaceDescriptor {
    uint8_t bInterfaceNumber = 0;
    uint8_t bNumEndpoints = 0;
    uint8_t bInterfaceClass = 0;
    uint8_t bInterfaceSubClass = 0;
    uint8_t bInterfaceProtocol = 0;
};

// One open interface with its default bulk-in and bulk-out endpoints.
// Destroying it releases the interface and closes the device.
class UsbInterface {
public:
    virtual ~UsbInterface() = default;
    virtual std::string name() const = 0;
    virtual bool deviceDescriptor(UsbDeviceDescriptor &out) = 0;
    virtual bool interfaceDescriptor(UsbInterfaceDescriptor &out) = 0;
    virtual bool serialNumber(std::string &out) = 0;
    // Synchronous bulk transfers. `transferred` is set on Ok (a write may
    // move fewer bytes than asked; a read returns what one transfer gave)
    // and on Timeout (what moved before the time ran out, often 0).
    virtual UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs,
                               size_t &transferred) = 0;
    virtual UsbResult bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs,
                                size_t &transferred) = 0;
};

// An interface present on the bus, with its descriptors, as one listing saw it.
struct UsbListedInterface {
    std::string name;
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // Names of the interfaces present now, in enumeration order. A name is
    // stable while the device stays plugged in.
    virtual std::vector<std::string> enumerateInterfaces() = 0;
    // Descriptors of an interface without opening it; false when unknown.
    virtual bool describe(const std::string &name, UsbDeviceDescriptor &device,
                          UsbInterfaceDescriptor &interface) = 0;
    // Every interface present now with its descriptors, in enumeration
    // order. A backend whose describe() lists the bus again overrides this
    // to list it once for all, so a poll costs the same for every device.
    virtual std::vector<UsbListedInterface> listInterfaces()
    {
        std::vector<UsbListedInterface> listed;
        for (std::string &name : enumerateInterfaces()) {
            UsbListedInterface entry;
            entry.name = std::move(name);
            if (describe(entry.name, entry.device, entry.interface))
                listed.push_back(std::move(entry));
        }
        return listed;
    }
    // True when the backend tells of devices arriving and leaving; the bus
    // then needs listing only after busChanged() says so.
    virtual bool reportsBusChanges() { return false; }
    // Handles the arrival and departure events that are waiting, without
    // waiting for more; true when a device arrived or left since the last
    // call. Without such events every call may have missed a change.
    virtual bool busChanged() { return true; }
    // Opens the interface and its default bulk endpoints; null on failure,
    // with the reason in `why` when given.
    virtual std::unique_ptr<UsbInterface> open(const std::string &name,
                                               UsbResult *why = nullptr) = 0;
};
