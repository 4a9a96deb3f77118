#pragma once
// The bulk transport to a board in download mode: find and open its
// interface, move bytes both ways with time-outs, close it. Plain C++ over
// the backend interface; it knows nothing of the command protocol.

#include "boardlink/usbbackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// usbRead); ten minutes, because a low format is answered only when done.
constexpr unsigned kUsbDefaultReadWaitLimitMs = 10 * 60 * 1000;
// The longest any one write transfer waits for the board to take its data.
// The board takes a packet as soon as it has answered the one before, so
// this only ends the wait on a board that has stopped taking data.
constexpr unsigned kUsbDefaultWriteWaitLimitMs = 30 * 1000;

// The first interface the filter accepts, open; null when there is none.
// The filter is applied to the descriptors before anything is opened, since
// opening claims the interface. Interfaces named in `passOver` are left alone.
UsbHandle *findUsbDevice(UsbInterfaceFilter filter,
                         const std::vector<std::string> &passOver = {});
// Names of the interfaces present now, in enumeration order.
std::vector<std::string> usbInterfaceNames();
UsbHandle *openUsbInterface(const std::string &name);
bool matchUsbInterface(UsbHandle *handle, UsbInterfaceFilter filter);
// The filter for a bootloader in download mode.
int isBootloaderInterface(const UsbInterfaceInfo *info);

// Bytes received (one transfer, possibly fewer than asked), or -1. Bytes
// that came before a driver time-out are kept: the read is issued again for
// the rest, and ends with what came when nothing more follows.
int usbRead(UsbHandle *handle, void *buffer, int length);
// The same with its own total wait instead of usbReadWaitLimitMs().
int usbReadWithin(UsbHandle *handle, void *buffer, int length, unsigned waitLimitMs);
// The whole length, or -1. No transfer waits longer than usbWriteWaitLimitMs().
int usbWrite(UsbHandle *handle, const void *data, int length);
void closeUsbHandle(UsbHandle *handle);
void freeUsbHandle(UsbHandle *handle);

// Time-out of one driver transfer for `length` bytes asked for.
unsigned usbTransferTimeoutMs(long long length);

// Why the last failing call failed: Timeout (a read that ran out of its
// total wait, or a write the board did not take in time), NoDevice (no
// handle, or the device went away), Error.
UsbResult usbLastError();

// Total time re-issued reads may wait before usbRead gives up with Timeout.
unsigned usbReadWaitLimitMs();
void setUsbReadWaitLimitMs(unsigned milliseconds);
// The longest wait of one write transfer (at least 1 ms).
unsigned usbWriteWaitLimitMs();
void setUsbWriteWaitLimitMs(unsigned milliseconds);

// Name of a qualifying interface the last findUsbDevice saw but was not
// allowed to open (missing permissions); empty when there was none.
std::string usbAccessDeniedInterface();
