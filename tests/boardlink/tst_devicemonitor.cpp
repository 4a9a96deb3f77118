// The one watch over a bus that every link on it shares: one listing for
// all until the bus changes, events counted for each caller rather than
// taken by the first, and arrivals and departures told to whoever listens.
#include "boardlink/devicemonitor.h"
#include "sim/simulatedbus.h"

#include <QTest>

#include <thread>

namespace {

// Two boards, on ports usb:1-1 and usb:1-2.
std::vector<SimulatedBoard::Config> twoBoards()
{
    std::vector<SimulatedBoard::Config> configs(2);
    for (SimulatedBoard::Config &c : configs)
        c.port.clear();
    return configs;
}

// A bus that tells of changes, or not, and counts its listings.
class WatchedBus : public UsbBackend
{
public:
    WatchedBus(SimulatedBus &boards, bool events) : boards(boards), events(events) {}
    std::vector<std::string> enumerateInterfaces() override
    {
        ++listings;
        return boards.enumerateInterfaces();
    }
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        return boards.describe(name, device, interface);
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override
    {
        return boards.open(name, why);
    }
    bool reportsBusChanges() override { return events; }
    bool busChanged() override { return changed.exchange(false); }

    SimulatedBus &boards;
    const bool events;
    std::atomic<bool> changed{false};
    std::atomic<int> listings{0};
};

QString names(const std::vector<std::string> &list)
{
    QStringList out;
    for (const std::string &name : list)
        out << QString::fromStdString(name);
    return out.join(' ');
}

} // namespace

class TestDeviceMonitor : public QObject
{
    Q_OBJECT
private slots:
    void oneMonitorPerBackend()
    {
        SimulatedBus boards(twoBoards());
        WatchedBus a(boards, true), b(boards, true);
        const auto first = DeviceMonitor::of(&a);
        QCOMPARE(DeviceMonitor::of(&a), first);
        QVERIFY(DeviceMonitor::of(&b) != first);
        QVERIFY(!DeviceMonitor::of(nullptr));
        QCOMPARE(first->backend(), static_cast<UsbBackend *>(&a));
    }

    void sharesAListingUntilTheBusChanges_data()
    {
        QTest::addColumn<bool>("events");
        QTest::newRow("with events") << true;
        QTest::newRow("without events") << false;
    }
    // With events, callers share one listing until an event comes, and
    // each caller sees the change, not only the first to ask; without,
    // every listing is made afresh and every caller is told to list.
    void sharesAListingUntilTheBusChanges()
    {
        QFETCH(bool, events);
        SimulatedBus boards(twoBoards());
        WatchedBus bus(boards, events);
        const auto monitor = DeviceMonitor::of(&bus);
        const DeviceMonitor::Listing one = monitor->listing();
        const DeviceMonitor::Listing two = monitor->listing();
        QCOMPARE(two.interfaces.size(), size_t(2));
        QCOMPARE(bus.listings.load(), events ? 1 : 2);
        QCOMPARE(monitor->changedSince(one.generation), !events);
        QVERIFY(monitor->changedSince(DeviceMonitor::kNeverListed));

        boards.board(0).unplug();
        bus.changed = true;
        QVERIFY(monitor->changedSince(one.generation));   // the first caller sees it
        QVERIFY(monitor->changedSince(two.generation));   // and so does the second
        const DeviceMonitor::Listing three = monitor->listing();
        QCOMPARE(three.interfaces.size(), size_t(1));
        QCOMPARE(monitor->changedSince(three.generation), !events);
    }

    // What a board list builds on: each arrival and departure told once, in
    // the order the listings saw them, to every listener until it stops.
    void announcesArrivalsAndDepartures()
    {
        SimulatedBus boards(twoBoards());
        WatchedBus bus(boards, true);
        const auto monitor = DeviceMonitor::of(&bus);
        QStringList heard, heardToo;
        const int id =
            monitor->listen([&](const std::vector<std::string> &in, const std::vector<std::string> &out) {
                heard << "+" + names(in) + " -" + names(out);
            });
        monitor->listen([&](const std::vector<std::string> &in, const std::vector<std::string> &) {
            heardToo << names(in);
        });
        monitor->listing();
        monitor->listing();
        boards.board(1).unplug();
        bus.changed = true;
        monitor->listing();
        boards.board(1).plug();
        boards.board(0).unplug();
        bus.changed = true;
        monitor->listing();
        monitor->stopListening(id);
        boards.board(0).plug();
        bus.changed = true;
        monitor->listing();
        QCOMPARE(heard, (QStringList{"+usb:1-1:0 usb:1-2:0 -", "+ -usb:1-2:0", "+usb:1-2:0 -usb:1-1:0"}));
        QCOMPARE(heardToo, (QStringList{"usb:1-1:0 usb:1-2:0", "", "usb:1-2:0", "usb:1-1:0"}));
    }

    // Links ask from their own threads; one listing serves those that ask
    // together, and none of them misses the change.
    void callersOnSeveralThreads()
    {
        SimulatedBus boards(twoBoards());
        WatchedBus bus(boards, true);
        const auto monitor = DeviceMonitor::of(&bus);
        const uint64_t before = monitor->listing().generation;
        boards.board(0).unplug();
        bus.changed = true;
        std::vector<std::thread> threads;
        std::atomic<int> sawChange{0}, sawOne{0};
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                if (monitor->changedSince(before))
                    ++sawChange;
                if (monitor->listing().interfaces.size() == 1)
                    ++sawOne;
            });
        }
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(sawChange.load(), 4);
        QCOMPARE(sawOne.load(), 4);
        QCOMPARE(bus.listings.load(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDeviceMonitor)
#include "tst_devicemonitor.moc"
