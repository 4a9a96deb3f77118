#include "boardlink/usbtransport.h"

#include <QTest>

#include <deque>
#include <functional>

namespace {

const int MiB = 1024 * 1024;

struct FakeDevice {
    std::string name;
    // The defaults describe a device that isBootloaderInterface accepts, so a test has to change
    // only the field it is about.
    UsbDeviceDescriptor device{0x18D1, 0x0001, 0, 0, 0};
    UsbInterfaceDescriptor interface{0, 2, 0xFF, 0x42, 0x03};
    bool serialReadable = true;
    UsbResult openResult = UsbResult::Ok;
};

// One scripted transfer result and the bytes it moves (-1: three on Ok,
// none otherwise).
struct Step {
    // Not explicit on purpose of use: a bare UsbResult converts to a Step, which lets tests write
    // reads = {UsbResult::Timeout} and lets next() build its default from UsbResult::Ok.
    Step(UsbResult result = UsbResult::Ok, int bytes = -1) : result(result), bytes(bytes) {}
    UsbResult result;
    int bytes;
};

struct Seen {
    bool in;
    size_t length;
    unsigned timeoutMs;
    // QCOMPARE needs this to compare whole vectors of requests, so direction, length and time-out
    // are checked together.
    bool operator==(const Seen &o) const
    {
        return in == o.in && length == o.length && timeoutMs == o.timeoutMs;
    }
};

// A bus with scripted devices; it remembers what was opened and every
// transfer asked of it.
class FakeBus : public UsbBackend
{
public:
    std::vector<FakeDevice> devices;
    std::vector<std::string> opened;
    std::vector<Seen> seen;
    std::deque<Step> reads;                // results to give, Ok when empty
    std::deque<UsbResult> writes;
    int bytesRead = 0;                     // reads deliver a running alphabet
    size_t writeLimit = SIZE_MAX;          // most bytes one write takes
    int live = 0;
    int cancels = 0;
    std::function<void()> duringTransfer;   // run inside each transfer, as from another thread

    // Names come in the order of devices, which is what lets a test decide which board is met
    // first.
    std::vector<std::string> enumerateInterfaces() override
    {
        std::vector<std::string> names;
        for (const FakeDevice &d : devices)
            names.push_back(d.name);
        return names;
    }
    // Answers from the record without touching opened or live, so a test can tell looking at a
    // device from opening it.
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        for (const FakeDevice &d : devices) {
            if (d.name == name) {
                device = d.device;
                interface = d.interface;
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override;

    // Serves both scripts. Once a script has run out, a read gets a Step with -1 bytes, which
    // means Ok with three bytes, and a write gets plain Ok.
    template<typename T>
    T next(std::deque<T> &script)
    {
        if (script.empty())
            return T(UsbResult::Ok);
        // Copied before pop_front, which destroys the element.
        const T r = script.front();
        script.pop_front();
        return r;
    }
};

class FakeInterface : public UsbInterface
{
public:
    FakeInterface(FakeBus &bus, FakeDevice device) : bus(bus), d(std::move(device)) { ++bus.live; }
    ~FakeInterface() override { --bus.live; }
    std::string name() const override { return d.name; }
    bool deviceDescriptor(UsbDeviceDescriptor &out) override { out = d.device; return true; }
    bool interfaceDescriptor(UsbInterfaceDescriptor &out) override { out = d.interface; return true; }
    bool serialNumber(std::string &out) override
    {
        out = "garbage";
        return d.serialReadable;
    }
    UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs, size_t &got) override
    {
        bus.seen.push_back({true, length, timeoutMs});
        if (bus.duringTransfer)
            bus.duringTransfer();
        const Step step = bus.next(bus.reads);
        const size_t moves = step.bytes >= 0 ? size_t(step.bytes) : step.result == UsbResult::Ok ? 3 : 0;
        got = std::min(length, moves);
        for (size_t i = 0; i < got; ++i)
            buffer[i] = uint8_t('a' + bus.bytesRead++ % 26);
        return step.result;
    }
    UsbResult bulkWrite(const uint8_t *, size_t length, unsigned timeoutMs, size_t &done) override
    {
        bus.seen.push_back({false, length, timeoutMs});
        if (bus.duringTransfer)
            bus.duringTransfer();
        const UsbResult r = bus.next(bus.writes);
        done = r == UsbResult::Ok ? std::min(length, bus.writeLimit) : 0;
        return r;
    }
    void cancelTransfers() override { ++bus.cancels; }
    void resumeTransfers() override {}

private:
    FakeBus &bus;
    FakeDevice d;
};

// Defined outside the class because make_unique needs FakeInterface to be complete. The reason
// goes to why on success as well as on failure, and a null why is allowed.
std::unique_ptr<UsbInterface> FakeBus::open(const std::string &name, UsbResult *why)
{
    for (const FakeDevice &d : devices) {
        if (d.name != name)
            continue;
        opened.push_back(name);
        if (why)
            *why = d.openResult;
        if (d.openResult != UsbResult::Ok)
            return nullptr;
        return std::make_unique<FakeInterface>(*this, d);
    }
    // Reached when no device has this name; such a name is not added to opened.
    if (why)
        *why = UsbResult::NoDevice;
    return nullptr;
}

FakeDevice device(const std::string &name)
{
    FakeDevice d;
    d.name = name;
    return d;
}

} // namespace

class TestUsbTransport : public QObject
{
    Q_OBJECT
    FakeBus *bus = nullptr;
    std::unique_ptr<UsbTransport> transport;

    // Replaces all devices with a single default board and opens it. The caller has to free the
    // handle.
    UsbHandle *openOne()
    {
        bus->devices = {device("board")};
        return transport->findDevice(isBootloaderInterface);
    }

private slots:
    // The port is what the user names a board by: the interface's name
    // without its interface number, and nothing else taken off.
    void portName_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("port");
        QTest::newRow("behind a hub") << "usb:1-2.4:0" << "usb:1-2.4";
        QTest::newRow("second interface") << "usb:3-1:12" << "usb:3-1";
        QTest::newRow("by bus address") << "usb:1@7:0" << "usb:1@7";
        // Here the last colon is followed by 1-2, which is not a plain number, so the name has to
        // come back whole.
        QTest::newRow("already a port") << "usb:1-2" << "usb:1-2";
        QTest::newRow("not a number") << "usb:1-2:x" << "usb:1-2:x";
        QTest::newRow("no colon") << "board" << "board";
    }
    void portName()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, port);
        QCOMPARE(QString::fromStdString(usbPortName(interfaceName.toStdString())), port);
    }

    void init()
    {
        bus = new FakeBus;
        transport = std::make_unique<UsbTransport>(bus);
    }
    void cleanup()
    {
        // The transport holds a pointer to the bus, so it has to go first.
        transport.reset();
        delete bus;
    }

    void filter_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("endpoints");
        QTest::addColumn<int>("triple");   // interface class, subclass, protocol
        QTest::addColumn<bool>("serialReadable");
        QTest::addColumn<bool>("accepted");
        const int vendors[] = {0x18D1, 0x8087, 0x0451, 0x0502, 0x0FCE, 0x05C6,
                               0x22B8, 0x0955, 0x413C, 0x2314, 0x0B05, 0x0BB4};
        // addRow formats its name as printf does, so 0x18D1 gives the row "vendor 18d1".
        for (int v : vendors)
            QTest::addRow("vendor %04x", v) << v << 2 << 0xFF4203 << true << true;
        QTest::newRow("unknown vendor") << 0x1234 << 2 << 0xFF4203 << true << false;
        QTest::newRow("no vendor") << 0x0000 << 2 << 0xFF4203 << true << false;
        QTest::newRow("protocol 01") << 0x18D1 << 2 << 0xFF4201 << true << false;
        QTest::newRow("subclass 41") << 0x18D1 << 2 << 0xFF4103 << true << false;
        QTest::newRow("class fe") << 0x18D1 << 2 << 0xFE4203 << true << false;
        QTest::newRow("three endpoints") << 0x18D1 << 3 << 0xFF4203 << true << false;
        QTest::newRow("one endpoint") << 0x18D1 << 1 << 0xFF4203 << true << false;
        // A board whose serial number cannot be read must still be found; only the descriptors
        // decide.
        QTest::newRow("serial unreadable") << 0x0BB4 << 2 << 0xFF4203 << false << true;
    }
    void filter()
    {
        QFETCH(int, vendor);
        QFETCH(int, endpoints);
        QFETCH(int, triple);
        QFETCH(bool, serialReadable);
        QFETCH(bool, accepted);
        FakeDevice d = device("candidate");
        d.device = {uint16_t(vendor), 0x4EE0, 0xEF, 0x02, 0x01};   // device triple plays no part
        // The casts keep the low byte of each shift: 0xFF4203 gives 0xFF, then 0xFF42 cut to 0x42,
        // then 0x03.
        d.interface = {0, uint8_t(endpoints), uint8_t(triple >> 16), uint8_t(triple >> 8), uint8_t(triple)};
        d.serialReadable = serialReadable;
        bus->devices = {d};
        UsbHandle *handle = transport->findDevice(isBootloaderInterface);
        QCOMPARE(handle != nullptr, accepted);
        QCOMPARE(bus->opened.size(), size_t(accepted ? 1 : 0));   // a refused one is never opened
        QCOMPARE(bus->live, accepted ? 1 : 0);
        if (handle)
            QCOMPARE(handle->name, std::string("candidate"));
        // Runs for refused rows too, where the handle is null and freeing it must do nothing.
        freeUsbHandle(handle);
        QCOMPARE(bus->live, 0);
    }

    // A board that passes the filter but cannot be opened must not end the search. "mouse" is
    // refused by vendor and never opened, "locked" is tried and denied, "first" is taken, and
    // "second" is not touched.
    void firstAcceptedInterfaceWins()
    {
        FakeDevice refused = device("mouse");
        refused.device.idVendor = 0x046D;
        FakeDevice denied = device("locked");
        denied.openResult = UsbResult::AccessDenied;
        bus->devices = {refused, denied, device("first"), device("second")};
        UsbHandle *handle = transport->findDevice(isBootloaderInterface);
        QVERIFY(handle);
        QCOMPARE(handle->name, std::string("first"));
        // The outer parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        QCOMPARE(bus->opened, (std::vector<std::string>{"locked", "first"}));
        QCOMPARE(bus->live, 1);
        // The denied name is kept even though a later board was opened.
        QCOMPARE(transport->accessDeniedInterface(), std::string("locked"));
        freeUsbHandle(handle);
    }

    // The three foreign devices keep the accepted default vendor, so it is their interface
    // descriptors that must get them refused before any open.
    void foreignInterfacesAreNotOpened()
    {
        FakeDevice keyboard = device("keyboard");
        keyboard.interface = {0, 1, 0x03, 0x01, 0x01};
        FakeDevice disk = device("disk");
        disk.interface = {0, 2, 0x08, 0x06, 0x50};
        FakeDevice debugPort = device("debug");   // same class, other subclass
        debugPort.interface = {0, 2, 0xFF, 0x43, 0x03};
        bus->devices = {keyboard, disk, debugPort, device("board")};
        UsbHandle *handle = transport->findDevice(isBootloaderInterface);
        QVERIFY(handle);
        QCOMPARE(bus->opened, std::vector<std::string>{"board"});
        freeUsbHandle(handle);
    }

    // Runs three searches on one transport to show that the noted name belongs to the latest
    // search. A foreign vendor is refused before the open, so its denial is not seen; the same
    // device with a board's vendor is noted; an empty bus clears the name again.
    void accessDeniedIsNotedOnlyForBoards()
    {
        FakeDevice other = device("other");
        other.device.idVendor = 0x046D;
        other.openResult = UsbResult::AccessDenied;
        bus->devices = {other};
        QVERIFY(!transport->findDevice(isBootloaderInterface));
        QCOMPARE(transport->accessDeniedInterface(), std::string());
        bus->devices[0].device.idVendor = 0x18D1;
        QVERIFY(!transport->findDevice(isBootloaderInterface));
        QCOMPARE(transport->accessDeniedInterface(), std::string("other"));
        bus->devices.clear();
        QVERIFY(!transport->findDevice(isBootloaderInterface));
        QCOMPARE(transport->accessDeniedInterface(), std::string());
    }

    void timeoutsAndPieces_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("pieceLength");
        QTest::addColumn<unsigned>("timeoutMs");
        // The time-out is 500 ms plus 8 ms for each byte of the whole request: 500 + 8 * 512 =
        // 4596 ms.
        QTest::newRow("read 512") << true << 512 << 1 << 512 << 500u + 8 * 512;
        // One transfer asks for at most 1 MiB, yet its time-out is worked out from the full 2 MiB.
        // The read returns after the first successful transfer, so there is no second piece.
        QTest::newRow("read 2 MiB") << true << 2 * MiB << 1 << MiB << 500u + 8 * 2 * MiB;
        QTest::newRow("write 511") << false << 511 << 1 << 511 << 500u + 8 * 511;
        // Past the write bound a board that stopped taking data would hold a
        // write for minutes.
        QTest::newRow("write 65535") << false << 65535 << 1 << 65535 << kUsbDefaultWriteWaitLimitMs;
        QTest::newRow("write 1 MiB") << false << MiB << 1 << MiB << kUsbDefaultWriteWaitLimitMs;
        // A long write is cut into 1 MiB pieces, and each of them gets the bounded time-out.
        QTest::newRow("write 3 MiB") << false << 3 * MiB << 3 << MiB << kUsbDefaultWriteWaitLimitMs;
    }
    void timeoutsAndPieces()
    {
        QFETCH(bool, read);
        QFETCH(int, length);
        QFETCH(int, pieces);
        QFETCH(int, pieceLength);
        QFETCH(unsigned, timeoutMs);
        UsbHandle *handle = openOne();
        QVERIFY(handle);
        QByteArray buffer(length, '\0');
        const int result = read ? transport->read(handle, buffer.data(), length)
                                : transport->write(handle, buffer.constData(), length);
        // A read gives back what one transfer delivered, here the three default bytes, while a
        // write has to send everything.
        QCOMPARE(result, read ? 3 : length);
        QCOMPARE(bus->seen, std::vector<Seen>(size_t(pieces), Seen{read, size_t(pieceLength), timeoutMs}));
        freeUsbHandle(handle);
    }

    void writeWaitIsBounded_data()
    {
        QTest::addColumn<unsigned>("limitMs");
        QTest::addColumn<int>("length");
        QTest::addColumn<unsigned>("timeoutMs");
        QTest::newRow("below the bound") << kUsbDefaultWriteWaitLimitMs << 511 << 500u + 8 * 511;
        QTest::newRow("lowered bound") << 1000u << 511 << 1000u;
        // A limit of 0 still has to give a time-out of 1 ms, because USB interfaces such as libusb
        // take 0 as waiting without end.
        QTest::newRow("no bound is not no time-out") << 0u << 511 << 1u;
    }
    void writeWaitIsBounded()
    {
        QFETCH(unsigned, limitMs);
        QFETCH(int, length);
        QFETCH(unsigned, timeoutMs);
        transport->setWriteWaitLimitMs(limitMs);
        UsbHandle *handle = openOne();
        // A write that times out fails at once. The single entry expected in the log shows that it
        // is not sent again, unlike a read.
        bus->writes = {UsbResult::Timeout};
        const QByteArray data(length, 'x');
        QCOMPARE(transport->write(handle, data.constData(), length), -1);
        QCOMPARE(transport->lastError(), UsbResult::Timeout);
        QCOMPARE(bus->seen, std::vector<Seen>{(Seen{false, size_t(length), timeoutMs})});
        freeUsbHandle(handle);
    }

    void shortWritesAreCompleted()
    {
        UsbHandle *handle = openOne();
        bus->writeLimit = 1000;
        QByteArray data(2500, 'x');
        QCOMPARE(transport->write(handle, data.constData(), 2500), 2500);
        // Each request asks for what is left after 1000 bytes went out. The time-out stays at 500
        // + 8 * 2500 = 20500 ms, taken from the full length and not from the rest.
        const Seen expected[] = {{false, 2500, 20500}, {false, 1500, 20500}, {false, 500, 20500}};
        QCOMPARE(bus->seen, std::vector<Seen>(std::begin(expected), std::end(expected)));
        bus->writeLimit = 0;   // success that moves nothing must not spin
        QCOMPARE(transport->write(handle, data.constData(), 10), -1);
        QCOMPARE(transport->lastError(), UsbResult::Error);
        freeUsbHandle(handle);
    }

    void nothingToWriteSendsNothing()
    {
        UsbHandle *handle = openOne();
        // An empty write is reported as a failure, but it starts no transfer and leaves the handle
        // open.
        QCOMPARE(transport->write(handle, "", 0), -1);
        QVERIFY(bus->seen.empty());
        QVERIFY(handle->interface);
        freeUsbHandle(handle);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<UsbResult>("failure");
        QTest::addColumn<bool>("stillOpen");
        // Only a vanished device closes the interface; after the other failures the handle can
        // still be used. A read time-out is not listed because it leads to another attempt.
        QTest::newRow("read, device gone") << true << UsbResult::NoDevice << false;
        QTest::newRow("write, device gone") << false << UsbResult::NoDevice << false;
        QTest::newRow("read, other error") << true << UsbResult::Error << true;
        QTest::newRow("write, other error") << false << UsbResult::Error << true;
        QTest::newRow("write, time-out") << false << UsbResult::Timeout << true;
    }
    void failures()
    {
        QFETCH(bool, read);
        QFETCH(UsbResult, failure);
        QFETCH(bool, stillOpen);
        UsbHandle *handle = openOne();
        if (read)
            bus->reads.push_back(failure);
        else
            bus->writes.push_back(failure);
        char buffer[16] = {};
        QCOMPARE(read ? transport->read(handle, buffer, 16) : transport->write(handle, buffer, 16), -1);
        QCOMPARE(transport->lastError(), failure);
        QCOMPARE(bool(handle->interface), stillOpen);
        QCOMPARE(bus->live, stillOpen ? 1 : 0);
        if (!stillOpen) {   // the record stays, closed: later calls fail without a transfer
            QCOMPARE(handle->name, std::string());
            const size_t transfers = bus->seen.size();
            QCOMPARE(transport->read(handle, buffer, 16), -1);
            QCOMPARE(transport->write(handle, buffer, 16), -1);
            QCOMPARE(transport->lastError(), UsbResult::NoDevice);
            QCOMPARE(bus->seen.size(), transfers);
        }
        // The transport closes a lost interface but leaves the record to the caller, so it has to
        // be freed here in both cases.
        freeUsbHandle(handle);
    }

    void readTimeoutIsReissued()
    {
        UsbHandle *handle = openOne();
        // After the two time-outs the script is empty, so the third attempt succeeds with three
        // bytes. All three ask for the same 512 bytes with 500 + 8 * 512 = 4596 ms.
        bus->reads = {UsbResult::Timeout, UsbResult::Timeout};
        char buffer[512];
        QCOMPARE(transport->read(handle, buffer, 512), 3);
        QCOMPARE(bus->seen, std::vector<Seen>(3, Seen{true, 512, 4596}));
        freeUsbHandle(handle);
    }

    // Bytes that came before a time-out are part of the reply: the read goes
    // on for the rest and ends with what it has when nothing more comes.
    void partialReadsAreKept_data()
    {
        QTest::addColumn<QList<int>>("timedOutBytes");   // each attempt times out after these
        QTest::addColumn<int>("lastBytes");              // then one succeeds with these; -1: none
        QTest::addColumn<unsigned>("limitMs");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("asked");
        const unsigned lots = kUsbDefaultReadWaitLimitMs;
        // 64 bytes came before the time-out, so the next attempt asks for 512 - 64 = 448; its 10
        // bytes make 74.
        QTest::newRow("rest follows") << QList<int>{64} << 10 << lots << 74 << QList<int>{512, 448};
        // Once something has arrived, an attempt that times out empty ends the read with the 64
        // bytes instead of being reissued.
        QTest::newRow("no closing packet") << QList<int>{64, 0} << -1 << lots << 64 << QList<int>{512, 448};
        // An empty time-out before the first byte does not end the read: it asks for 512 again,
        // gets 5, asks for 507 and gets 3.
        QTest::newRow("late start, then split") << QList<int>{0, 5} << 3 << lots << 8
                                                << QList<int>{512, 512, 507};
        // A full buffer ends the read with success, although the transfer that filled it timed
        // out.
        QTest::newRow("buffer filled") << QList<int>{512} << -1 << lots << 512 << QList<int>{512};
        // Two attempts of 4596 ms use up the 9192 ms, so no third one is made and the 5 + 7 bytes
        // are returned.
        QTest::newRow("wait runs out after a part") << QList<int>{5, 7} << -1 << 9192u << 12
                                                    << QList<int>{512, 507};
        QTest::newRow("nothing at all") << QList<int>{0, 0} << -1 << 9192u << -1 << QList<int>{512, 512};
    }
    void partialReadsAreKept()
    {
        QFETCH(QList<int>, timedOutBytes);
        QFETCH(int, lastBytes);
        QFETCH(unsigned, limitMs);
        QFETCH(int, result);
        QFETCH(QList<int>, asked);
        transport->setReadWaitLimitMs(limitMs);
        UsbHandle *handle = openOne();
        for (int bytes : timedOutBytes)
            bus->reads.push_back(Step(UsbResult::Timeout, bytes));
        // The closing step is always queued. Without it an extra attempt would be given the
        // default Ok with three bytes.
        bus->reads.push_back(lastBytes >= 0 ? Step(UsbResult::Ok, lastBytes) : Step(UsbResult::Timeout, 0));
        QByteArray buffer(512, '\0');
        QCOMPARE(transport->read(handle, buffer.data(), 512), result);
        QList<int> seenLengths;
        for (const Seen &s : bus->seen)
            seenLengths << int(s.length);
        QCOMPARE(seenLengths, asked);
        QByteArray alphabet;   // what came, in order, none written over
        for (int i = 0; i < result; ++i)
            alphabet += char('a' + i % 26);
        // A failed read returns -1, which max turns into an empty comparison.
        QCOMPARE(buffer.left(std::max(result, 0)), alphabet);
        freeUsbHandle(handle);
    }

    void readWaitIsBounded_data()
    {
        QTest::addColumn<unsigned>("limitMs");
        QTest::addColumn<int>("attempts");
        // The wait is the sum of the time-outs asked for, not time on the clock, as the fake bus
        // answers at once. A new attempt starts while that sum is below the limit: 130 * 4596 =
        // 597480 ms is under ten minutes, so there is a 131st.
        QTest::newRow("default: ten minutes") << kUsbDefaultReadWaitLimitMs << 131;
        QTest::newRow("ten seconds") << 10000u << 3;
        QTest::newRow("exactly two") << 9192u << 2;
        // Even a limit of 0 allows the first attempt.
        QTest::newRow("none") << 0u << 1;
    }
    void readWaitIsBounded()
    {
        QFETCH(unsigned, limitMs);
        QFETCH(int, attempts);
        transport->setReadWaitLimitMs(limitMs);
        UsbHandle *handle = openOne();
        // More time-outs than the largest row needs, so it is the limit that ends the read and not
        // the end of the script.
        bus->reads.assign(1000, UsbResult::Timeout);
        char buffer[512];
        QCOMPARE(transport->read(handle, buffer, 512), -1);
        QCOMPARE(transport->lastError(), UsbResult::Timeout);
        QCOMPARE(int(bus->seen.size()), attempts);
        QVERIFY(handle->interface);   // still attached; the caller decides
        freeUsbHandle(handle);
    }

    // A stop cancels the transfer in flight, and the read that would be
    // issued again for the rest of a reply is not; a stop between
    // transfers keeps the next one from reaching the interface at all.
    void stopCancelsInFlightAndRefusesLater_data()
    {
        QTest::addColumn<bool>("read");
        QTest::newRow("read") << true;
        QTest::newRow("write") << false;
    }
    void stopCancelsInFlightAndRefusesLater()
    {
        QFETCH(bool, read);
        UsbHandle *handle = openOne();
        bus->duringTransfer = [this] { transport->requestStop(); };
        if (read)
            bus->reads.push_back(UsbResult::Cancelled);
        else
            bus->writes.push_back(UsbResult::Cancelled);
        char buffer[512] = {};
        QCOMPARE(read ? transport->read(handle, buffer, 512) : transport->write(handle, buffer, 512), -1);
        QCOMPARE(transport->lastError(), UsbResult::Cancelled);
        QCOMPARE(bus->cancels, 1);
        QCOMPARE(bus->seen.size(), size_t(1));
        QVERIFY(transport->stopRequested());

        bus->duringTransfer = nullptr;
        QCOMPARE(transport->read(handle, buffer, 512), -1);
        QCOMPARE(transport->write(handle, buffer, 512), -1);
        QCOMPARE(transport->drain(handle, 20), -1);
        QCOMPARE(transport->lastError(), UsbResult::Cancelled);
        QCOMPARE(bus->seen.size(), size_t(1));
        QCOMPARE(bus->cancels, 1);   // nothing was in flight to cancel
        QVERIFY(handle->interface);   // the caller releases the board
        freeUsbHandle(handle);
    }

    // What waits on the bus is read away in short transfers until one
    // brings nothing; a board that never stops is given up on.
    void drainDropsWhatWaits_data()
    {
        QTest::addColumn<QList<int>>("okBytes");   // reads that bring this much, then one that times out
        QTest::addColumn<UsbResult>("last");
        QTest::addColumn<int>("result");
        QTest::newRow("nothing waiting") << QList<int>{} << UsbResult::Timeout << 0;
        QTest::newRow("a late reply") << QList<int>{2} << UsbResult::Timeout << 2;
        QTest::newRow("two of them, one long") << QList<int>{512, 40, 1} << UsbResult::Timeout << 553;
        QTest::newRow("a zero-length packet ends it") << QList<int>{3, 0, 9} << UsbResult::Timeout << 3;
        QTest::newRow("board gone") << QList<int>{5} << UsbResult::NoDevice << -1;
        QTest::newRow("board never stops") << QList<int>(2100, 512) << UsbResult::Timeout << -1;
    }
    void drainDropsWhatWaits()
    {
        QFETCH(QList<int>, okBytes);
        QFETCH(UsbResult, last);
        QFETCH(int, result);
        UsbHandle *handle = openOne();
        for (int bytes : okBytes)
            bus->reads.push_back(Step(UsbResult::Ok, bytes));
        bus->reads.push_back(Step(last, 0));
        QCOMPARE(transport->drain(handle, 20), result);
        QCOMPARE(bus->seen.front(), (Seen{true, 512, 20}));
        QCOMPARE(bool(handle->interface), last != UsbResult::NoDevice);
        freeUsbHandle(handle);
    }

    // Each entry point has to take a null handle: transfers fail with NoDevice, the filter
    // refuses, and closing and freeing do nothing. The bus is empty here, so opening by name fails
    // as well.
    void noHandle()
    {
        char buffer[4];
        QCOMPARE(transport->read(nullptr, buffer, 4), -1);
        QCOMPARE(transport->lastError(), UsbResult::NoDevice);
        QCOMPARE(transport->write(nullptr, buffer, 4), -1);
        QVERIFY(!matchUsbInterface(nullptr, isBootloaderInterface));
        closeUsbHandle(nullptr);
        freeUsbHandle(nullptr);
        QVERIFY(!transport->openInterface("anything"));
    }
};

// No application object is made, since the transport is called directly and needs no event loop.
QTEST_APPLESS_MAIN(TestUsbTransport)
#include "tst_usbtransport.moc"
