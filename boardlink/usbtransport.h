#pragma once
// The bulk transport to a board in download mode: find and open its
// interface, move bytes both ways with time-outs, close it. Plain C++ over
// the backend interface; it knows nothing of the command protocol. Each
// link owns one transport, so several links, each on its own backend, do
// not share a wait limit or a last error.

#include "boardlink/usbbackend.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceMonitor;

// One open board interface. Owned by whoever holds the pointer; released
// with freeUsbHandle. After a lost device the record stays but is closed.
struct UsbHandle {
    std::unique_ptr<UsbInterface> interface;   // with its bulk-in and bulk-out endpoints
    std::string name;
};

// What the filter sees of a candidate interface.
struct UsbInterfaceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t deviceClass = 0;
    uint8_t deviceSubClass = 0;
    uint8_t deviceProtocol = 0;
    uint8_t interfaceClass = 0;
    uint8_t interfaceSubClass = 0;
    uint8_t interfaceProtocol = 0;
    bool writable = true;
    std::string serialNumber;   // empty when it cannot be read
};

// 0 accepts the interface, anything else refuses it.
using UsbInterfaceFilter = int (*)(const UsbInterfaceInfo *info);

constexpr int kUsbLargestTransfer = 1024 * 1024;
// How long re-issued reads may wait in all before a read gives up (see
// UsbTransport::read); ten minutes, because a low format is answered only
// when done.
constexpr unsigned kUsbDefaultReadWaitLimitMs = 10 * 60 * 1000;
// The longest any one write transfer waits for the board to take its data.
// The board takes a packet as soon as it has answered the one before, so
// this only ends the wait on a board that has stopped taking data.
constexpr unsigned kUsbDefaultWriteWaitLimitMs = 30 * 1000;

// The filter for a bootloader in download mode.
int isBootloaderInterface(const UsbInterfaceInfo *info);
// Whether a listed interface passes the filter on its descriptors alone
// (nothing is opened, so nothing is claimed).
bool usbInterfaceQualifies(const UsbListedInterface &listed, UsbInterfaceFilter filter);
// The user-facing port of an interface: its name without the interface
// number ("usb:1-2.4:0" is on port "usb:1-2.4"); a name without one is its
// own port.
std::string usbPortName(const std::string &interfaceName);
// Whether a link at `speed` is too slow for images of today's sizes (full
// speed or lower); an unknown speed is not.
bool usbSpeedIsSlow(UsbSpeed speed);
// Whether an open interface passes the filter, its serial number included.
bool matchUsbInterface(UsbHandle *handle, UsbInterfaceFilter filter);
// Time-out of one driver transfer for `length` bytes asked for.
unsigned usbTransferTimeoutMs(long long length);
void closeUsbHandle(UsbHandle *handle);
void freeUsbHandle(UsbHandle *handle);

class UsbTransport {
public:
    // Talks to the backend the program chose (usbBackend()), looked up at
    // every listing, so a backend installed later is the one listed.
    UsbTransport();
    // Talks to `backend` only, whatever the program chose; not owned, and it
    // must outlive the transport. Null is a bus with nothing on it.
    explicit UsbTransport(UsbBackend *backend);

    UsbBackend *backend() const;

    // The interfaces present now, from one listing of the bus, as the
    // backend's device monitor gives it to every transport on the backend.
    std::vector<UsbListedInterface> listInterfaces();
    // Names of the interfaces present now, in enumeration order.
    std::vector<std::string> interfaceNames();
    // False only when a listing now would find what the last one found: the
    // backend reports arrivals and departures and none came, and the last
    // search neither handed out a board (it may be back on the bus once
    // dropped) nor met one it could not open (it may be openable now).
    bool busMayHaveChanged();

    // The first interface of `present` the filter accepts, open; null when
    // there is none. The filter is applied to the descriptors before
    // anything is opened, since opening claims the interface. Interfaces
    // named in `passOver` are left alone.
    UsbHandle *findDevice(const std::vector<UsbListedInterface> &present,
                          UsbInterfaceFilter filter,
                          const std::vector<std::string> &passOver = {});
    // The same over a listing made now.
    UsbHandle *findDevice(UsbInterfaceFilter filter,
                          const std::vector<std::string> &passOver = {});
    UsbHandle *openInterface(const std::string &name);

    // Bytes received (one transfer, possibly fewer than asked), or -1. Bytes
    // that came before a driver time-out are kept: the read is issued again
    // for the rest, and ends with what came when nothing more follows.
    int read(UsbHandle *handle, void *buffer, int length);
    // The same with its own total wait instead of readWaitLimitMs().
    int readWithin(UsbHandle *handle, void *buffer, int length, unsigned waitLimitMs);
    // The whole length, or -1. No transfer waits longer than writeWaitLimitMs().
    int write(UsbHandle *handle, const void *data, int length);
    // Reads and drops what the board sent that nobody is waiting for (a
    // reply that came after its wait gave up): bulk-in transfers of
    // `timeoutMs` each until one brings nothing. The bytes dropped, or -1
    // (the board is lost, or keeps sending past any reply's length).
    int drain(UsbHandle *handle, unsigned timeoutMs);

    // Why the last failing call failed: Timeout (a read that ran out of its
    // total wait, or a write the board did not take in time), NoDevice (no
    // handle, or the device went away), Cancelled (a stop was asked for),
    // Error.
    UsbResult lastError() const { return lastResult; }

    // Total time re-issued reads may wait before read() gives up with Timeout.
    unsigned readWaitLimitMs() const { return readLimitMs; }
    void setReadWaitLimitMs(unsigned milliseconds) { readLimitMs = milliseconds; }
    // The longest wait of one write transfer (at least 1 ms).
    unsigned writeWaitLimitMs() const { return writeLimitMs; }
    void setWriteWaitLimitMs(unsigned milliseconds);

    // Name of a qualifying interface the last findDevice saw but was not
    // allowed to open (missing permissions); empty when there was none.
    std::string accessDeniedInterface() const { return accessDeniedName; }
    // Name of a qualifying interface the last findDevice saw but could not
    // open because another program holds it; empty when there was none.
    std::string busyInterface() const { return busyName; }

    // Safe from any thread, and for good: the transfer in flight is
    // cancelled, so a read waiting for the ten minutes of a low format or a
    // write to a board that takes no data ends at once, and every later
    // read and write fails at once, with Cancelled.
    void requestStop();
    bool stopRequested() const;

private:
    int fail(UsbResult why);
    UsbHandle *open(UsbBackend *from, const std::string &name, UsbResult &why);
    DeviceMonitor *monitorOf(UsbBackend *from);
    // Around every bulk transfer: false (nothing to do) once a stop was asked for.
    bool beginTransfer(UsbHandle *handle);
    void endTransfer();

    const bool followsChoice;
    UsbBackend *const ownBackend;
    std::shared_ptr<DeviceMonitor> monitor;   // of the backend of the last listing
    uint64_t listedGeneration = 0;            // the monitor's generation of that listing
    bool relistDue = true;
    UsbResult lastResult = UsbResult::Ok;
    unsigned readLimitMs = kUsbDefaultReadWaitLimitMs;
    unsigned writeLimitMs = kUsbDefaultWriteWaitLimitMs;
    std::string accessDeniedName;
    std::string busyName;
    // Shared with requestStop() on other threads.
    mutable std::mutex stopMutex;
    bool stopping = false;
    UsbInterface *inTransfer = nullptr;   // the interface of the transfer in flight
};
