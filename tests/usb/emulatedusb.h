#pragma once
// An emulated USB bus for tests of the libusb backend: devices made of raw
// descriptors in a umockdev test bed, each answering the usbfs ioctls that
// libusb sends. Bulk-in data is queued by the test; bulk-out data is kept
// for it to check. Faults: a device that stops taking data after some
// bytes, a bulk-in transfer that fails with a given status, an unplug.
// Needs the umockdev preload library (run under umockdev-wrapper).

#include <umockdev.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct EmulatedEndpoint {
    uint8_t address;     // bit 7 set: IN
    uint8_t attributes;  // 2 bulk, 3 interrupt
};

struct EmulatedInterfaceShape {
    uint8_t number;
    uint8_t interfaceClass, subClass, protocol;
    std::vector<EmulatedEndpoint> endpoints;
};

struct EmulatedDeviceShape {
    uint16_t vendor = 0x18D1;
    uint16_t product = 0x0001;
    uint8_t deviceClass = 0, deviceSubClass = 0, deviceProtocol = 0;
    uint8_t serialIndex = 0;  // 0: no serial number string
    std::string serial;       // the text of string descriptor `serialIndex`
    std::vector<EmulatedInterfaceShape> interfaces;
    std::string speed = "480";  // the sysfs "speed" attribute, in Mbit/s: "12" is full speed
};

// Whether the umockdev preload library is active, as under umockdev-wrapper.
bool umockdevPreloaded();

// The main() of a test class that needs the emulated bus: outside the
// wrapper it skips with 77 instead of failing.
template<typename Test>
int runEmulatedUsbTest(int argc, char **argv)
{
    if (!umockdevPreloaded()) {
        std::fprintf(stderr, "SKIP: needs the umockdev preload library (run under "
                             "umockdev-wrapper)\n");
        return 77;
    }
    QCoreApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// A device with the bootloader's interface: vendor 0x18D1, class
// 0xFF/0x42/0x03, one bulk-in (0x81) and one bulk-out (0x02) endpoint.
EmulatedDeviceShape bootloaderDevice();

// The device, configuration, interface and endpoint descriptors in the
// order the kernel exposes them in sysfs.
QByteArray rawDescriptors(const EmulatedDeviceShape &shape);

class EmulatedDevice {
public:
    explicit EmulatedDevice(const EmulatedDeviceShape &shape);
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice &) = delete;
    EmulatedDevice &operator=(const EmulatedDevice &) = delete;

    UMockdevIoctlBase *handler() const { return ioctlHandler; }

    // Data the device sends: each chunk answers one bulk-in transfer.
    void queueIn(const QByteArray &chunk);
    // From now on every bulk-out transfer that completes queues `reply`,
    // as a board answers each command; empty stops it.
    void answerEachWrite(const QByteArray &reply);
    // Everything that reached a bulk-out endpoint, and on which endpoints.
    QByteArray received();
    std::vector<uint8_t> outEndpoints();
    std::vector<uint8_t> inEndpoints();
    // Interfaces claimed now.
    std::vector<unsigned> claimedInterfaces();
    // Every interface number a claim was asked for, in order, since plugged.
    std::vector<unsigned> claimsSeen();
    // Bulk-in transfers waiting for data.
    size_t waitingReads();
    // The device takes this many more bulk-out bytes, then stops taking
    // data (a transfer left waiting times out); -1 takes everything.
    void setOutCapacity(long bytes);
    // The next bulk-in transfer ends with this URB status (-EPROTO, -EPIPE,
    // ...); with `thenGone` the device is unplugged as it ends.
    void failNextRead(int status, bool thenGone = false);
    void setSerialStalls(bool stalls);
    // From now on every ioctl fails with ENODEV and waiting transfers end
    // with -ESHUTDOWN, as when the cable is pulled.
    void setGone();

private:
    struct Urb {
        UMockdevIoctlData *data;  // owns one reference
        int partial = 0;          // bytes already moved of a waiting bulk-out
    };
    static gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self);
    gboolean handleIoctl(UMockdevIoctlClient *client);
    void submit(UMockdevIoctlClient *client);
    void reap(UMockdevIoctlClient *client);
    void discard(UMockdevIoctlClient *client);
    void answerControl(Urb &urb);
    void claim(UMockdevIoctlClient *client, bool claiming);
    static void finish(Urb &urb, int status, int actualLength);
    static void handOver(UMockdevIoctlClient *client, Urb urb);

    EmulatedDeviceShape shape;
    UMockdevIoctlBase *ioctlHandler;
    std::mutex mutex;
    std::deque<QByteArray> inQueue;
    QByteArray answer;
    QByteArray outData;
    std::vector<uint8_t> outSeen, inSeen;
    std::vector<unsigned> claimed;
    std::vector<unsigned> claimRequests;
    long outCapacity = -1;
    int nextReadStatus = 0;
    bool goneAfterFailedRead = false;
    bool serialStalls = false;
    bool gone = false;
    std::deque<Urb> waitingIn, waitingOut, done, discarded;
};

class EmulatedBus {
public:
    EmulatedBus();
    ~EmulatedBus();
    EmulatedBus(const EmulatedBus &) = delete;
    EmulatedBus &operator=(const EmulatedBus &) = delete;

    // Plugs a device into bus 1 at a port path such as "2" or "2.4" (the
    // hub at "2" must be plugged first). Returns the emulated device.
    EmulatedDevice &plug(const QString &portPath, const EmulatedDeviceShape &shape);
    // Pulls it out: ioctls fail, the kernel's remove event goes out and the
    // device leaves sysfs.
    void unplug(const QString &portPath);
    // The device node's file inside the test bed.
    QString nodeFile(const QString &portPath) const;

private:
    struct Plugged {
        QString portPath;
        QString sysPath;
        int devnum;
        std::unique_ptr<EmulatedDevice> device;
    };
    const Plugged *find(const QString &portPath) const;

    UMockdevTestbed *testbed;
    std::vector<Plugged> plugged;
    int nextDevnum = 2;
};
