// The libusb backend against devices emulated by umockdev: the real libusb
// code path from enumeration to bulk transfers, time-outs and unplugs.

#include "emulatedusb.h"  // glib before Qt: Qt's keyword macros clash with it

#include "boardlink/boardlist.h"
#include "boardlink/libusbbackend.h"
#include "boardlink/usbtransport.h"
#include "filepermissions.h"
#include "tests/support/patternbytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

Q_DECLARE_METATYPE(EmulatedDeviceShape)
Q_DECLARE_METATYPE(UsbResult)
Q_DECLARE_METATYPE(UsbSpeed)

namespace {

// Short: libusb spins on the emulated device node while it waits.
constexpr unsigned shortTimeout = 50;
// Milliseconds, for transfers expected to end at once; it only bounds how long a broken one can
// hang.
constexpr unsigned longTimeout = 2000;

// Keeps the bootloader's vendor and other fields and swaps the interfaces alone, so that a row
// differs from a real board in nothing else.
EmulatedDeviceShape withInterfaces(std::vector<EmulatedInterfaceShape> interfaces)
{
    EmulatedDeviceShape shape = bootloaderDevice();
    shape.interfaces = std::move(interfaces);
    return shape;
}

// Bulk-in, bulk-out and an interrupt-in endpoint, the interrupt one first,
// so that taking "the first IN endpoint" would pick the wrong one.
EmulatedDeviceShape threeEndpointDevice()
{
    // Attribute 3 makes 0x81 the interrupt endpoint; 0x82 and 0x03 are the bulk pair that a
    // transfer has to use.
    return withInterfaces({{0, 0xFF, 0x42, 0x03, {{0x81, 3}, {0x82, 2}, {0x03, 2}}}});
}

// Device class 9 is a hub. It serves as the parent that a device at "2.4" needs, and its own
// interface is enumerated like the others.
EmulatedDeviceShape hubDevice()
{
    EmulatedDeviceShape shape;
    shape.vendor = 0x1D6B;
    shape.deviceClass = 9;
    shape.interfaces = {{0, 9, 0, 0, {{0x81, 3}}}};
    return shape;
}

// The count in moved matters after a time-out too, when part of the data may have gone out.
UsbResult write(UsbInterface &usb, const QByteArray &data, size_t &moved,
                unsigned timeoutMs = longTimeout)
{
    return usb.bulkWrite(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()),
                         timeoutMs, moved);
}

// The buffer is sized for the request and then cut to what arrived, so a read that moved nothing
// leaves it empty and old contents cannot pass for an answer.
UsbResult read(UsbInterface &usb, QByteArray &data, int length, unsigned timeoutMs = longTimeout)
{
    data.resize(length);
    size_t moved = 0;
    const UsbResult result = usb.bulkRead(reinterpret_cast<uint8_t *>(data.data()),
                                          size_t(length), timeoutMs, moved);
    data.resize(int(moved));
    return result;
}

}  // namespace

class TestLibusbBackend : public QObject {
    Q_OBJECT

private slots:
    void enumeratesEveryInterfaceByPort();
    void listsOnceAndReportsBusChanges();
    void describesWithoutOpening_data();
    void describesWithoutOpening();
    void opens_data();
    void opens();
    void reportsLinkSpeed_data();
    void reportsLinkSpeed();
    void serialNumber_data();
    void serialNumber();
    void exchangesBulkDataBothWays();
    void timeOutLeavesTheHandleUsable();
    void timedOutWriteReportsWhatMoved();
    void failedRead_data();
    void failedRead();
    void unplugIsALostDevice();
    void unplugEndsABlockedRead();
    void cancelEndsABlockedTransfer_data();
    void cancelEndsABlockedTransfer();
    void refusedPermissionIsAccessDenied();
    void searchClaimsOnlyBoards_data();
    void listsBoardsByPort();
    void searchClaimsOnlyBoards();
};

// A name is made of the bus, the port path and the interface number: interface 0 of the device at
// "2.4" on bus 1 is usb:1-2.4:0. The device at port 3 has two interfaces and so gets two names.
void TestLibusbBackend::enumeratesEveryInterfaceByPort()
{
    EmulatedBus bus;
    bus.plug("2", hubDevice());
    bus.plug("2.4", bootloaderDevice());
    bus.plug("3", withInterfaces({{0, 0xFF, 0x42, 0x01, {{0x81, 2}, {0x02, 2}}},
                                  {1, 0xFF, 0x42, 0x03, {{0x83, 2}, {0x04, 2}}}}));
    LibusbBackend backend;
    QVERIFY(backend.isUsable());

    std::vector<std::string> names = backend.enumerateInterfaces();
    // Sorted because the order is not what this test checks. A dot sorts before a colon, which
    // puts usb:1-2.4:0 ahead of usb:1-2:0.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"usb:1-2.4:0", "usb:1-2:0", "usb:1-3:0",
                                               "usb:1-3:1"};
    QCOMPARE(names, expected);

    // The name belongs to the port: unplugged and plugged in again (with a
    // new device address), the board is found under the same name.
    bus.unplug("2.4");
    // The removal reaches the backend as an event, so the list is asked again for up to two
    // seconds. One of the four interfaces has gone, which leaves three.
    QTRY_VERIFY_WITH_TIMEOUT(backend.enumerateInterfaces().size() == 3, 2000);
    bus.plug("2.4", bootloaderDevice());
    QTRY_VERIFY_WITH_TIMEOUT(backend.enumerateInterfaces().size() == 4, 2000);
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    QVERIFY(backend.describe("usb:1-2.4:0", device, interface));
    QCOMPARE(device.idVendor, uint16_t(0x18D1));
}

// One listing gives what the names and descriptors asked one by one give;
// arrivals and departures come as events, so an idle poll need not list.
void TestLibusbBackend::listsOnceAndReportsBusChanges()
{
    EmulatedBus bus;
    bus.plug("2", bootloaderDevice());
    // Class 0x03 with one interrupt endpoint is nothing like a board; it has to be listed all the
    // same, because a listing does not filter.
    bus.plug("3", withInterfaces({{0, 0x03, 0x01, 0x02, {{0x81, 3}}}}));
    LibusbBackend backend;
    QVERIFY(backend.reportsBusChanges());

    const std::vector<UsbListedInterface> listed = backend.listInterfaces();
    std::vector<std::string> names;
    for (const UsbListedInterface &entry : listed) {
        names.push_back(entry.name);
        UsbDeviceDescriptor device;
        UsbInterfaceDescriptor interface;
        QVERIFY(backend.describe(entry.name, device, interface));
        QCOMPARE(entry.device.idVendor, device.idVendor);
        QCOMPARE(entry.device.idProduct, device.idProduct);
        QCOMPARE(entry.interface.bNumEndpoints, interface.bNumEndpoints);
        QCOMPARE(entry.interface.bInterfaceClass, interface.bInterfaceClass);
        QCOMPARE(entry.interface.bInterfaceSubClass, interface.bInterfaceSubClass);
        QCOMPARE(entry.interface.bInterfaceProtocol, interface.bInterfaceProtocol);
    }
    // Compared without sorting: both calls must also agree on the order.
    QCOMPARE(names, backend.enumerateInterfaces());
    QCOMPARE(names.size(), size_t(2));

    backend.busChanged();   // a new backend has not listed yet: it says changed
    // Asking takes the change, so a second call with nothing new has to say no.
    QVERIFY(!backend.busChanged());
    bus.plug("4", bootloaderDevice());
    // The wait asks again after its last try: what one call took stays taken.
    bool arrived = false;
    QTRY_VERIFY_WITH_TIMEOUT(arrived = arrived || backend.busChanged(), 2000);
    // One arrival must not be reported again after it was taken.
    QVERIFY(!backend.busChanged());
    // A departure counts as a change as well. Once left is true, the wait's further tries no
    // longer call busChanged.
    bus.unplug("4");
    bool left = false;
    QTRY_VERIFY_WITH_TIMEOUT(left = left || backend.busChanged(), 2000);
}

// The rows vary the interface number, the endpoint count and the protocol. Class 0xFF and subclass
// 0x42 stay the same in the interface asked for, because the test compares them with fixed values.
void TestLibusbBackend::describesWithoutOpening_data()
{
    QTest::addColumn<EmulatedDeviceShape>("shape");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("numEndpoints");
    QTest::addColumn<int>("protocol");

    QTest::newRow("bootloader") << bootloaderDevice() << QStringLiteral("usb:1-2:0") << 2 << 0x03;
    QTest::newRow("three endpoints") << threeEndpointDevice() << QStringLiteral("usb:1-2:0") << 3 << 0x03;
    QTest::newRow("protocol 0x01")
        << withInterfaces({{0, 0xFF, 0x42, 0x01, {{0x81, 2}, {0x02, 2}}}}) << QStringLiteral("usb:1-2:0") << 2
        << 0x01;
    // Interface 0 differs from interface 1 in class, protocol and endpoint count, so describing
    // the wrong one fails several checks at once.
    QTest::newRow("second interface")
        << withInterfaces({{0, 0x08, 0x06, 0x50, {{0x81, 2}, {0x02, 2}}},
                           {1, 0xFF, 0x42, 0x03, {{0x83, 2}, {0x04, 2}, {0x85, 3}}}})
        << QStringLiteral("usb:1-2:1") << 3 << 0x03;
}

void TestLibusbBackend::describesWithoutOpening()
{
    QFETCH(EmulatedDeviceShape, shape);
    QFETCH(QString, name);
    QFETCH(int, numEndpoints);
    QFETCH(int, protocol);
    // None of these is the shape's default, so a field that was not read from the device shows up.
    // The device's class also differs from the interface's FF/42, so mixing up the two descriptors
    // would fail.
    shape.product = 0x4EE0;
    shape.deviceClass = 0xEF;
    shape.deviceSubClass = 0x02;
    shape.deviceProtocol = 0x01;
    EmulatedBus bus;
    bus.plug("2", shape);
    LibusbBackend backend;

    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    QVERIFY(backend.describe(name.toStdString(), device, interface));
    QCOMPARE(device.idVendor, uint16_t(0x18D1));
    QCOMPARE(device.idProduct, uint16_t(0x4EE0));
    QCOMPARE(device.bDeviceClass, uint8_t(0xEF));
    QCOMPARE(device.bDeviceSubClass, uint8_t(0x02));
    QCOMPARE(device.bDeviceProtocol, uint8_t(0x01));
    // The name ends in the interface number, usb:1-2:1 for interface 1. Taking the last character
    // works for single digits only.
    QCOMPARE(int(interface.bInterfaceNumber), int(name.back().digitValue()));
    QCOMPARE(int(interface.bNumEndpoints), numEndpoints);
    QCOMPARE(int(interface.bInterfaceClass), 0xFF);
    QCOMPARE(int(interface.bInterfaceSubClass), 0x42);
    QCOMPARE(int(interface.bInterfaceProtocol), protocol);
    // Nothing is plugged in at port 9, so there must be no description.
    QVERIFY(!backend.describe("usb:1-9:0", device, interface));
}

// In the rows that fail to open, the endpoint columns are placeholders: the test returns before it
// looks at them.
void TestLibusbBackend::opens_data()
{
    QTest::addColumn<EmulatedDeviceShape>("shape");
    QTest::addColumn<QString>("name");
    QTest::addColumn<UsbResult>("result");
    QTest::addColumn<int>("inEndpoint");
    QTest::addColumn<int>("outEndpoint");

    QTest::newRow("bootloader") << bootloaderDevice() << QStringLiteral("usb:1-2:0") << UsbResult::Ok << 0x81
                                << 0x02;
    QTest::newRow("three endpoints")
        << threeEndpointDevice() << QStringLiteral("usb:1-2:0") << UsbResult::Ok << 0x82 << 0x03;
    // Endpoint 0x02 is an interrupt endpoint here, so no bulk-out is left. The device itself is
    // present, hence Error and not NoDevice.
    QTest::newRow("no bulk-out endpoint")
        << withInterfaces({{0, 0xFF, 0x42, 0x03, {{0x81, 2}, {0x02, 3}}}}) << QStringLiteral("usb:1-2:0")
        << UsbResult::Error << 0 << 0;
    // The device has interface 0 alone; asking for a missing interface counts as a missing device.
    QTest::newRow("no such interface")
        << bootloaderDevice() << QStringLiteral("usb:1-2:1") << UsbResult::NoDevice << 0 << 0;
}

void TestLibusbBackend::opens()
{
    QFETCH(EmulatedDeviceShape, shape);
    QFETCH(QString, name);
    QFETCH(UsbResult, result);
    QFETCH(int, inEndpoint);
    QFETCH(int, outEndpoint);
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", shape);
    LibusbBackend backend;

    // Starts as Ok, so the failing rows also prove that open() fills in the reason.
    UsbResult why = UsbResult::Ok;
    std::unique_ptr<UsbInterface> usb = backend.open(name.toStdString(), &why);
    QCOMPARE(why, result);
    // A handle comes back exactly when the reason is Ok.
    QCOMPARE(bool(usb), result == UsbResult::Ok);
    if (!usb)
        return;
    QCOMPARE(usb->name(), name.toStdString());
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    QVERIFY(usb->deviceDescriptor(device));
    QVERIFY(usb->interfaceDescriptor(interface));
    QCOMPARE(device.idVendor, shape.vendor);
    // Index 0 fits because the rows that open all name interface 0.
    QCOMPARE(size_t(interface.bNumEndpoints), shape.interfaces[0].endpoints.size());

    // The transfers use the bulk endpoints, whatever else the interface has.
    size_t moved = 0;
    QCOMPARE(write(*usb, "ping", moved), UsbResult::Ok);
    // Queued before the read is made; the chunk waits in the device, so no second thread is
    // needed.
    emulated.queueIn("pong");
    QByteArray answer;
    QCOMPARE(read(*usb, answer, 64), UsbResult::Ok);
    QCOMPARE(answer, QByteArray("pong"));
    // One URB each way on the expected address. A split or repeated transfer would add an entry
    // and fail the comparison.
    QCOMPARE(emulated.outEndpoints(), std::vector<uint8_t>{uint8_t(outEndpoint)});
    QCOMPARE(emulated.inEndpoints(), std::vector<uint8_t>{uint8_t(inEndpoint)});

    // Held while open, given back when closed, and open again at once.
    QCOMPARE(emulated.claimedInterfaces(), std::vector<unsigned>{interface.bInterfaceNumber});
    // Destroying the handle is what releases the interface. The release ioctl has been answered by
    // the time reset() returns, so the check below need not wait.
    usb.reset();
    QCOMPARE(emulated.claimedInterfaces(), std::vector<unsigned>{});
    QVERIFY(backend.open(name.toStdString()));
}

void TestLibusbBackend::reportsLinkSpeed_data()
{
    QTest::addColumn<QString>("sysfsSpeed");
    QTest::addColumn<UsbSpeed>("speed");

    QTest::newRow("low") << "1.5" << UsbSpeed::Low;
    QTest::newRow("full") << "12" << UsbSpeed::Full;
    QTest::newRow("high") << "480" << UsbSpeed::High;
    QTest::newRow("super") << "5000" << UsbSpeed::Super;
    QTest::newRow("super plus") << "10000" << UsbSpeed::Super;
    QTest::newRow("not a speed") << "7" << UsbSpeed::Unknown;
}

// The same speed whichever way the device is looked at: listed, described
// or opened.
void TestLibusbBackend::reportsLinkSpeed()
{
    QFETCH(QString, sysfsSpeed);
    QFETCH(UsbSpeed, speed);
    EmulatedDeviceShape shape = bootloaderDevice();
    shape.speed = sysfsSpeed.toStdString();
    EmulatedBus bus;
    bus.plug("2", hubDevice());
    bus.plug("2.4", shape);
    LibusbBackend backend;

    const std::vector<UsbListedInterface> listed = backend.listInterfaces();
    const auto board = std::find_if(listed.begin(), listed.end(),
                                    [](const UsbListedInterface &l) { return l.name == "usb:1-2.4:0"; });
    QVERIFY(board != listed.end());
    QCOMPARE(board->device.speed, speed);
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    QVERIFY(backend.describe("usb:1-2.4:0", device, interface));
    QCOMPARE(device.speed, speed);
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2.4:0");
    QVERIFY(usb);
    device = UsbDeviceDescriptor{};
    QVERIFY(usb->deviceDescriptor(device));
    QCOMPARE(device.speed, speed);
}

// Index 0 in the device descriptor means that there is no serial string; 3 is simply a non-zero
// index for the emulated device to answer.
void TestLibusbBackend::serialNumber_data()
{
    QTest::addColumn<int>("serialIndex");
    QTest::addColumn<bool>("stalls");
    QTest::addColumn<bool>("known");

    QTest::newRow("readable") << 3 << false << true;
    QTest::newRow("none declared") << 0 << false << false;
    QTest::newRow("request stalls") << 3 << true << false;
}

void TestLibusbBackend::serialNumber()
{
    QFETCH(int, serialIndex);
    QFETCH(bool, stalls);
    QFETCH(bool, known);
    EmulatedDeviceShape shape = bootloaderDevice();
    shape.serialIndex = uint8_t(serialIndex);
    shape.serial = "HL0042";
    EmulatedBus bus;
    // Set before the backend exists, so that the very first request for the string already meets
    // the stall.
    bus.plug("2", shape).setSerialStalls(stalls);
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    // A marker that shows the call wrote the text. When the serial is not known, the return value
    // alone is checked, not what became of the string.
    std::string serial = "unchanged";
    QCOMPARE(usb->serialNumber(serial), known);
    if (known)
        QCOMPARE(serial, std::string("HL0042"));
}

void TestLibusbBackend::exchangesBulkDataBothWays()
{
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    const QByteArray command = "CRVS kern 1f400";
    // 131075 bytes: 256 full packets of 512 and a tail of 3, so the transfer is both large and not
    // a multiple of the packet size.
    const QByteArray image = patternBytes(128 * 1024 + 3, 1);
    size_t moved = 0;
    QCOMPARE(write(*usb, command, moved), UsbResult::Ok);
    QCOMPARE(moved, size_t(command.size()));
    QCOMPARE(write(*usb, image, moved), UsbResult::Ok);
    QCOMPARE(moved, size_t(image.size()));
    // The device keeps both writes joined in order, so a lost, doubled or swapped part shows here.
    QCOMPARE(emulated.received(), command + image);

    // Each chunk is one transfer from the device; a read gives one of them.
    const QByteArray big = patternBytes(64 * 1024, 5);
    // Both chunks are queued before the first read. The single byte has to end the 512-byte read
    // on its own, without the start of the next chunk being added to it.
    emulated.queueIn("O");
    emulated.queueIn(big);
    QByteArray answer;
    QCOMPARE(read(*usb, answer, 512), UsbResult::Ok);
    QCOMPARE(answer, QByteArray("O"));
    // The length equals the chunk's, so this read is filled exactly.
    QCOMPARE(read(*usb, answer, big.size()), UsbResult::Ok);
    QCOMPARE(answer, big);
}

void TestLibusbBackend::timeOutLeavesTheHandleUsable()
{
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    QElapsedTimer clock;
    clock.start();
    // Old contents that the timed-out read has to clear.
    QByteArray answer = "stale";
    QCOMPARE(read(*usb, answer, 512, shortTimeout), UsbResult::Timeout);
    // At least 45 ms must have passed; the 5 ms of slack allow for timer rounding.
    QVERIFY(clock.elapsed() >= qint64(shortTimeout) - 5);
    QVERIFY(answer.isEmpty());

    // Shows that the timed-out read was cancelled: had its URB still been waiting, it would have
    // taken this chunk, and the new read would have got nothing.
    emulated.queueIn("1 ");
    QCOMPARE(read(*usb, answer, 512), UsbResult::Ok);
    QCOMPARE(answer, QByteArray("1 "));
    size_t moved = 0;
    // The other direction has to work after the time-out as well.
    QCOMPARE(write(*usb, "GETINFO", moved), UsbResult::Ok);
    QCOMPARE(emulated.received(), QByteArray("GETINFO"));
}

void TestLibusbBackend::timedOutWriteReportsWhatMoved()
{
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    const QByteArray data = patternBytes(4096, 9);
    // The device takes 1000 of the 4096 bytes and leaves the URB waiting. The time-out then
    // discards it, and the 1000 come back as its actual length.
    emulated.setOutCapacity(1000);
    size_t moved = 0;
    QCOMPARE(write(*usb, data, moved, shortTimeout), UsbResult::Timeout);
    QCOMPARE(moved, size_t(1000));
    QCOMPARE(emulated.received(), data.left(1000));

    // A caller can go on from the reported count: the remaining 3096 bytes complete the data with
    // no gap and no repeat.
    emulated.setOutCapacity(-1);
    QCOMPARE(write(*usb, data.mid(1000), moved), UsbResult::Ok);
    QCOMPARE(moved, size_t(data.size() - 1000));
    QCOMPARE(emulated.received(), data);
}

void TestLibusbBackend::failedRead_data()
{
    // A negative errno value, the form in which a URB carries its status.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("deviceGoes");
    QTest::addColumn<UsbResult>("result");

    // A plain I/O error is a lost device only when the device is gone.
    QTest::newRow("i/o error, device stays") << -EPROTO << false << UsbResult::Error;
    // The same status as the row above, with the device marked as gone in the same step as the
    // failure; that alone has to change the result.
    QTest::newRow("i/o error, device gone") << -EPROTO << true << UsbResult::NoDevice;
    // -EPIPE is how usbfs reports a stalled endpoint. The device is still there, so the handle has
    // to remain usable.
    QTest::newRow("stall") << -EPIPE << false << UsbResult::Error;
    QTest::newRow("shut down") << -ESHUTDOWN << true << UsbResult::NoDevice;
}

void TestLibusbBackend::failedRead()
{
    QFETCH(int, status);
    QFETCH(bool, deviceGoes);
    QFETCH(UsbResult, result);
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    // Armed before the read, because the failure is applied when a URB is submitted, not to one
    // already waiting.
    emulated.failNextRead(status, deviceGoes);
    QByteArray answer;
    QCOMPARE(read(*usb, answer, 512), result);
    // A device that has gone cannot answer again. Where it stays, the next read must succeed,
    // which shows that one failure does not spoil the handle.
    if (deviceGoes)
        return;
    emulated.queueIn("o");
    QCOMPARE(read(*usb, answer, 512), UsbResult::Ok);
    QCOMPARE(answer, QByteArray("o"));
}

void TestLibusbBackend::unplugIsALostDevice()
{
    EmulatedBus bus;
    bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    // The handle stays open across the unplug. From here on the device refuses new URBs with
    // ENODEV, which both directions have to report as NoDevice.
    bus.unplug("2");
    size_t moved = 0;
    QCOMPARE(write(*usb, "GETINFO", moved), UsbResult::NoDevice);
    QByteArray answer;
    QCOMPARE(read(*usb, answer, 512), UsbResult::NoDevice);
    // Waits until the removal has reached the backend, so that the open() below is tested against
    // an up-to-date list and does not depend on timing.
    QTRY_VERIFY_WITH_TIMEOUT(backend.enumerateInterfaces().empty(), 2000);
    UsbResult why = UsbResult::Ok;
    QVERIFY(!backend.open("usb:1-2:0", &why));
    QCOMPARE(why, UsbResult::NoDevice);
    usb.reset();  // closing a dead handle is harmless
}

void TestLibusbBackend::unplugEndsABlockedRead()
{
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);

    // Eight seconds, far more than the test should need: ending within four can only come from the
    // unplug, even if the wait for the reader uses up its two.
    const unsigned patient = 8000;
    UsbResult result = UsbResult::Ok;
    QElapsedTimer clock;
    clock.start();
    // The thread writes result and this one reads it after join(), so the variable needs no lock.
    std::thread reader([&] {
        QByteArray answer;
        result = read(*usb, answer, 512, patient);
    });
    // The unplug must come once the URB is waiting in the device. Any earlier, the submission
    // itself would fail with ENODEV and no blocked read would be tested.
    QTRY_VERIFY_WITH_TIMEOUT(emulated.waitingReads() == 1, 2000);
    bus.unplug("2");
    reader.join();
    QCOMPARE(result, UsbResult::NoDevice);
    QVERIFY2(clock.elapsed() < patient / 2, "the read waited for its time-out");
}

void TestLibusbBackend::cancelEndsABlockedTransfer_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("taken");   // bytes the board takes of a write before it stops
    QTest::newRow("read, nothing comes") << false << 0;
    QTest::newRow("write, nothing taken") << true << 0;
    QTest::newRow("write, part taken") << true << 1000;
}

// The transfer is submitted and waited for on the calling thread; another
// thread's cancel ends it long before its time-out, says what moved, keeps
// later transfers from starting until resumed, and leaves the interface
// usable.
void TestLibusbBackend::cancelEndsABlockedTransfer()
{
    QFETCH(bool, writing);
    QFETCH(int, taken);
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    std::unique_ptr<UsbInterface> usb = backend.open("usb:1-2:0");
    QVERIFY(usb);
    if (writing)
        emulated.setOutCapacity(taken);

    const unsigned patient = 8000;
    const QByteArray data = patternBytes(4096, 3);
    UsbResult result = UsbResult::Ok;
    size_t moved = 0;
    std::thread transfer([&] {
        QByteArray answer;
        if (writing) {
            result = write(*usb, data, moved, patient);
        } else {
            result = read(*usb, answer, 512, patient);
            moved = size_t(answer.size());
        }
    });
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    usb->cancelTransfers();
    transfer.join();
    QCOMPARE(result, UsbResult::Cancelled);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(moved, size_t(taken));

    QByteArray answer;
    clock.start();
    QCOMPARE(read(*usb, answer, 512, patient), UsbResult::Cancelled);
    QCOMPARE(write(*usb, "GETINFO", moved, patient), UsbResult::Cancelled);
    QVERIFY(clock.elapsed() < 500);

    usb->resumeTransfers();
    emulated.setOutCapacity(-1);
    emulated.queueIn("1 ");
    QCOMPARE(read(*usb, answer, 512), UsbResult::Ok);
    QCOMPARE(answer, QByteArray("1 "));
    QCOMPARE(write(*usb, "GETINFO", moved), UsbResult::Ok);
    QVERIFY(emulated.received().endsWith("GETINFO"));
}

void TestLibusbBackend::refusedPermissionIsAccessDenied()
{
    EmulatedBus bus;
    bus.plug("2", bootloaderDevice());
    LibusbBackend backend;
    // No permission bits at all, mode 000, so even the node's owner may not open it.
    QVERIFY(QFile::setPermissions(bus.nodeFile("2"), QFileDevice::Permissions()));

    UsbResult why = UsbResult::Ok;
    std::unique_ptr<UsbInterface> usb;
    {
        // Lives just for the open, so that the test bed is cleaned up with full rights again.
        FilePermissionsApply asUser;
        // A user other than root is bound by the mode bits anyway. Only root that kept its
        // capabilities would open the node regardless, and the test would prove nothing.
        if (!asUser.active && geteuid() == 0)
            QSKIP("root that cannot drop its file capabilities opens anything");
        usb = backend.open("usb:1-2:0", &why);
    }
    QVERIFY(!usb);
    // The device is present but closed to this user, which must not be mistaken for NoDevice.
    QCOMPARE(why, UsbResult::AccessDenied);
}

void TestLibusbBackend::searchClaimsOnlyBoards_data()
{
    QTest::addColumn<EmulatedDeviceShape>("shape");
    QTest::addColumn<bool>("board");

    // A phone of a vendor in the list, with its debug interface: claiming it
    // every second would take it from the phone's own tools.
    QTest::newRow("phone debug interface FF/42/01")
        << withInterfaces({{0, 0xFF, 0x42, 0x01, {{0x81, 2}, {0x02, 2}}}}) << false;
    // Vendor, class and protocol are the bootloader's; the additional endpoint alone has to rule
    // it out.
    QTest::newRow("three endpoints") << threeEndpointDevice() << false;
    // The reverse case: the interface matches in full and the vendor is wrong.
    EmulatedDeviceShape otherVendor = bootloaderDevice();
    otherVendor.vendor = 0x1234;
    QTest::newRow("vendor not in the list") << otherVendor << false;
    // The one row that must be found. Without it, a search that never finds anything would pass.
    QTest::newRow("bootloader") << bootloaderDevice() << true;
}

void TestLibusbBackend::searchClaimsOnlyBoards()
{
    QFETCH(EmulatedDeviceShape, shape);
    QFETCH(bool, board);
    EmulatedBus bus;
    EmulatedDevice &emulated = bus.plug("2", shape);
    LibusbBackend backend;
    UsbTransport transport(&backend);
    // Looks three times, as a search that polls would. The handle is freed in each round, so the
    // next one can claim the interface afresh.
    for (int poll = 0; poll < 3; ++poll) {
        UsbHandle *handle = transport.findDevice(isBootloaderInterface);
        QCOMPARE(handle != nullptr, board);
        freeUsbHandle(handle);
    }
    // In parentheses (3, 0) means three zeros: interface 0 claimed once per poll. The history is
    // compared, so even a claim given back at once fails the rows without a board.
    QCOMPARE(emulated.claimsSeen(), board ? std::vector<unsigned>(3, 0) : std::vector<unsigned>());
}

// Every board in download mode by its port, a locked one as denied; the
// phone beside them is never claimed, the boards only for the look.
void TestLibusbBackend::listsBoardsByPort()
{
    EmulatedBus bus;
    LibusbBackend backend;
    // With nothing plugged in, the result is an empty list.
    QVERIFY(BoardList::present(&backend).isEmpty());

    // The hub is there to carry port 2.4 and must not be listed as a board.
    bus.plug("2", hubDevice());
    EmulatedDevice &open = bus.plug("2.4", bootloaderDevice());
    EmulatedDevice &phone = bus.plug("3", withInterfaces({{0, 0xFF, 0x42, 0x01, {{0x81, 2}, {0x02, 2}}}}));
    bus.plug("5", bootloaderDevice());
    // Makes the board at port 5 the locked one; it has to be listed although it cannot be opened.
    QVERIFY(QFile::setPermissions(bus.nodeFile("5"), QFileDevice::Permissions()));

    QList<PresentBoard> boards;
    {
        FilePermissionsApply asUser;
        if (!asUser.active && geteuid() == 0)
            QSKIP("root that cannot drop its file capabilities opens anything");
        // The backend is older than the devices here, so their arrival may take a moment to reach
        // it. Two boards are expected, at 2.4 and 5, and the whole wait runs without root's file
        // capabilities.
        QTRY_COMPARE_WITH_TIMEOUT(BoardList::present(&backend).size(), 2, 2000);
        boards = BoardList::present(&backend);
    }
    // Fixes the order for the checks by index: usb:1-2.4 comes before usb:1-5.
    std::sort(boards.begin(), boards.end(),
              [](const PresentBoard &a, const PresentBoard &b) { return a.port < b.port; });
    QCOMPARE(boards[0].port, QString("usb:1-2.4"));
    QCOMPARE(boards[0].interfaceName, QString("usb:1-2.4:0"));
    QVERIFY(boards[0].openable);
    QCOMPARE(boards[1].port, QString("usb:1-5"));
    QVERIFY(!boards[1].openable);
    // This is the history of claims, so a brief claim on the phone would show too. The board at
    // 2.4 must have been claimed for the look, yet hold no claim afterwards.
    QCOMPARE(phone.claimsSeen(), std::vector<unsigned>());
    QVERIFY(!open.claimsSeen().empty());
    QCOMPARE(open.claimedInterfaces(), std::vector<unsigned>());
}

// Takes the place of QTEST_MAIN, so that the preload check comes before the application and the
// test object are created.
int main(int argc, char **argv)
{
    return runEmulatedUsbTest<TestLibusbBackend>(argc, argv);
}

#include "tst_libusbbackend.moc"
