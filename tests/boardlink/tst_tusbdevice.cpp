#include "boardlink/tusbdevice.h"
#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"
#include "sim/simulatedboard.h"
#include "sim/simulatedbus.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimerEvent>
#include <QTranslator>

#include <functional>

namespace {

// The monitor with its poll tick and busy flag in the test's hands.
class Monitor : public TUsbDevice
{
public:
    bool busy = false;
    std::function<void(Monitor &)> onGreeted;
    QStringList events;

    // On the program's chosen backend, or on `backend` only.
    Monitor() { record(); }
    explicit Monitor(UsbBackend *backend) : TUsbDevice(backend) { record(); }
    void record()
    {
        connect(this, &TUsbDevice::Connected, this, [this](bool on) {
            events << QStringLiteral("connected %1").arg(on);
            if (on != IsConnected())
                events << QStringLiteral("told %1 while %2 held").arg(on).arg(IsConnected() ? "a board" : "none");
        });
        connect(this, &TUsbDevice::ReportLog, this, [this](int catalog, const QString &message) {
            events << QStringLiteral("log %1 %2").arg(catalog).arg(message);
        });
    }
    bool IsBusy() override { return busy; }
    void tick()
    {
        QTimerEvent event(timerId);
        timerEvent(&event);
    }
    bool isQuiet() const { return quiet; }
    void retrySilentBoardsAfter(int ms) { silentBoardRetryMs = ms; }
    void setQuiet(bool on) { quiet = on; }
    QStringList takeEvents() { return std::exchange(events, {}); }

protected:
    void boardGreeted() override
    {
        events << "greeted";
        if (onGreeted)
            onGreeted(*this);
    }
};

// The board among other devices, each interface listed the way the real
// bus lists it: asking for names, for one interface's descriptors or for
// all of them walks the whole bus once. Arrivals and departures can be
// reported as events.
class CountingBus : public UsbBackend
{
public:
    CountingBus(SimulatedBoard &board, int others, bool events) : board(board), events(events)
    {
        for (int i = 0; i < others; ++i)
            names.push_back("other:" + std::to_string(i));
    }
    std::vector<std::string> enumerateInterfaces() override
    {
        ++listings;
        return present();
    }
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        ++listings;
        return describeOne(name, device, interface);
    }
    std::vector<UsbListedInterface> listInterfaces() override
    {
        ++listings;
        std::vector<UsbListedInterface> listed;
        for (const std::string &name : present()) {
            UsbListedInterface entry{name, {}, {}};
            describeOne(name, entry.device, entry.interface);
            listed.push_back(entry);
        }
        return listed;
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override
    {
        return board.open(name, why);
    }
    bool reportsBusChanges() override { return events; }
    bool busChanged() override { return std::exchange(changed, false); }

    int listings = 0;
    bool changed = false;

private:
    std::vector<std::string> present()
    {
        std::vector<std::string> all = names;
        for (const std::string &name : board.enumerateInterfaces())
            all.push_back(name);
        return all;
    }
    bool describeOne(const std::string &name, UsbDeviceDescriptor &device,
                     UsbInterfaceDescriptor &interface)
    {
        if (board.describe(name, device, interface))
            return true;
        device = {0x046D, 0xC077, 0, 0, 0};   // a mouse
        interface = {0, 1, 0x03, 0x01, 0x02};
        return true;
    }

    SimulatedBoard &board;
    bool events;
    std::vector<std::string> names;
};

const QString kGreeting = "SKIPINFO";
const char *const kLeftAlone = "The board (%1) does not answer: it is greeted again when it is "
                               "plugged in again, or in a minute";

} // namespace

class TestTUsbDevice : public QObject
{
    Q_OBJECT
    std::unique_ptr<SimulatedBoard> board;

    SimulatedBoard::Config config()
    {
        SimulatedBoard::Config c;
        c.resetMs = 0;
        return c;
    }
    std::vector<SimulatedBoard::Config> boardsOnBus(int count)
    {
        std::vector<SimulatedBoard::Config> configs(size_t(count), config());
        for (SimulatedBoard::Config &c : configs)
            c.port.clear();   // numbered by the bus
        return configs;
    }

private slots:
    void init()
    {
        board = std::make_unique<SimulatedBoard>(config());
    }
    void cleanup()
    {
        board.reset();
    }

    void boardPresentAtStartIsGreetedByThePoll()
    {
        Monitor monitor(board.get());
        QVERIFY(!monitor.IsConnected());
        QTRY_COMPARE_WITH_TIMEOUT(monitor.events, (QStringList{"greeted", "connected 1"}), 2500);
        QVERIFY(monitor.IsConnected());
        QCOMPARE(board->commandLog(), QStringList(3, kGreeting));
    }

    // Tests and several links each bring their own backend; a link given
    // none follows the one the program chose.
    void linkUsesItsOwnBackend()
    {
        SimulatedBoard installed(config());
        setUsbBackend(&installed);
        Monitor own(board.get());
        Monitor chosen;
        own.tick();
        chosen.tick();
        setUsbBackend(nullptr);
        QVERIFY(own.IsConnected());
        QVERIFY(chosen.IsConnected());
        QCOMPARE(board->commandLog(), QStringList(3, kGreeting));
        QCOMPARE(installed.commandLog(), QStringList(3, kGreeting));
        own.usbTransport().setReadWaitLimitMs(1);
        QCOMPARE(chosen.usbTransport().readWaitLimitMs(), kUsbDefaultReadWaitLimitMs);
    }

    // An idle poll costs one walk of the bus, however many devices are on
    // it; with arrival events, none until something arrives or leaves.
    // While a board is held the poll only talks to it.
    void pollListsTheBusOnce_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("events");
        for (int others : {0, 10, 40}) {
            QTest::addRow("%d others, listing every tick", others) << others << false;
            QTest::addRow("%d others, arrival events", others) << others << true;
        }
    }
    void pollListsTheBusOnce()
    {
        QFETCH(int, others);
        QFETCH(bool, events);
        CountingBus bus(*board, others, events);
        board->unplug();
        Monitor monitor(&bus);
        for (int tick = 1; tick <= 3; ++tick) {
            monitor.tick();
            QCOMPARE(bus.listings, events ? 1 : tick);
        }
        bus.listings = 0;
        board->plug();
        bus.changed = true;
        monitor.tick();
        QVERIFY(monitor.IsConnected());
        QCOMPARE(bus.listings, 1);
        bus.listings = 0;
        monitor.tick();
        monitor.tick();
        QCOMPARE(bus.listings, 0);
        QCOMPARE(board->commandLog(), (QStringList(3, kGreeting) << "GETINFO" << "GETINFO"));
    }

    // Where events say nothing arrived, a board met but not held is still
    // looked for: one dropped while attached, one we may not open yet, and
    // one left alone for its silence once its retry time has come.
    void eventsDoNotHideABoardThatStayed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("dropped while attached") << "silent";
        QTest::newRow("access denied") << "denied";
    }
    void eventsDoNotHideABoardThatStayed()
    {
        QFETCH(QString, fault);
        CountingBus bus(*board, 5, true);
        Monitor monitor(&bus);
        monitor.retrySilentBoardsAfter(100);
        if (fault == "denied")
            board->setAccessDenied(true);
        else
            board->setAnswering(false);
        monitor.tick();
        monitor.tick();   // denied again, or the silent board left alone
        QVERIFY(!monitor.IsConnected());
        board->setAccessDenied(false);
        board->setAnswering(true);
        QThread::msleep(150);
        monitor.tick();
        QVERIFY(monitor.IsConnected());
    }

    void noBoardNoSignal()
    {
        board->unplug();
        Monitor monitor(board.get());
        monitor.tick();
        QVERIFY(monitor.events.isEmpty());
        QVERIFY(board->commandLog().isEmpty());
    }

    // A pinned link holds the board on its port, whatever else is on the
    // bus, touches no other, and is told only of its own board leaving.
    void pinnedLinkHoldsOnlyItsPort()
    {
        SimulatedBus bus(boardsOnBus(3));
        Monitor monitor(&bus);
        monitor.pinToPort("usb:1-2");
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), (QStringList{"greeted", "connected 1"}));
        QCOMPARE(monitor.heldPort(), QString("usb:1-2"));
        QCOMPARE(bus.board(1).commandLog(), QStringList(3, kGreeting));

        bus.board(0).unplug();
        bus.board(2).unplug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), QStringList());
        QVERIFY(monitor.IsConnected());

        bus.board(1).unplug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), QStringList{"connected 0"});
        QCOMPARE(monitor.heldPort(), QString());

        bus.board(0).plug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), QStringList());
        bus.board(1).plug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), (QStringList{"greeted", "connected 1"}));
        QVERIFY(bus.board(0).commandLog().isEmpty());
        QVERIFY(bus.board(2).commandLog().isEmpty());
    }

    // Without a pin the first board present is held, as with one board.
    void unpinnedLinkHoldsTheFirstBoard()
    {
        SimulatedBus bus(boardsOnBus(2));
        bus.board(0).unplug();
        Monitor monitor(&bus);
        monitor.tick();
        QCOMPARE(monitor.heldPort(), QString("usb:1-2"));
        QCOMPARE(monitor.pinnedPort(), QString());
        bus.board(0).plug();
        bus.board(1).unplug();
        monitor.tick();   // the keep-alive finds the board gone
        monitor.tick();
        QCOMPARE(monitor.heldPort(), QString("usb:1-1"));
    }

    // A board on another port is nothing to a pinned link, not even a denied
    // one; a denied board on its own port is reported as usual.
    void pinnedLinkReportsOnlyItsOwnDeniedBoard()
    {
        SimulatedBus bus(boardsOnBus(2));
        bus.board(0).setAccessDenied(true);
        Monitor elsewhere(&bus);
        elsewhere.pinToPort("usb:1-3");
        Monitor onDenied(&bus);
        onDenied.pinToPort("usb:1-1");
        QSignalSpy elsewhereDenied(&elsewhere, &TUsbDevice::accessDeniedChanged);
        QSignalSpy denied(&onDenied, &TUsbDevice::accessDeniedChanged);
        elsewhere.tick();
        onDenied.tick();
        QCOMPARE(elsewhere.events, QStringList());
        QCOMPARE(elsewhereDenied.count(), 0);
        QCOMPARE(denied.count(), 1);
        QCOMPARE(onDenied.events.size(), 1);
        QVERIFY(onDenied.events[0].contains("(usb:1-1:0), but access was denied"));
        QVERIFY(bus.board(1).commandLog().isEmpty());
    }

    void exchangeIsOneWriteAndOneRead()
    {
        Monitor monitor(board.get());
        monitor.tick();
        board->clearTransfers();
        const QByteArray reply = monitor.Transfer("GETHW 1", true);
        QCOMPARE(reply, QByteArray(" CPU: S5PV210 (210)"));
        const auto transfers = board->transfers();
        QCOMPARE(transfers.size(), size_t(2));
        QVERIFY(!transfers[0].in);
        QCOMPARE(transfers[0].length, size_t(7));
        QCOMPARE(transfers[0].timeoutMs, 500u + 8 * 7);
        QVERIFY(transfers[1].in);
        QCOMPARE(transfers[1].length, size_t(512));
        QCOMPARE(transfers[1].timeoutMs, 500u + 8 * 512);
    }

    void keepAliveOnlyWhileIdle()
    {
        Monitor monitor(board.get());
        monitor.tick();
        monitor.tick();
        monitor.busy = true;
        monitor.tick();
        monitor.tick();
        monitor.busy = false;
        monitor.tick();
        QCOMPARE(board->commandLog(), (QStringList{kGreeting, kGreeting, kGreeting, "GETINFO", "GETINFO"}));
        QCOMPARE(monitor.events, (QStringList{"greeted", "connected 1"}));
    }

    void losingTheBoard_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("keepAlive");   // else a command that reports write errors
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unplugged, keep-alive") << "unplug" << true << QStringList{"connected 0"};
        QTest::newRow("unplugged, command") << "unplug" << false
                                            << QStringList{"log 1 Write USB Error", "connected 0"};
        QTest::newRow("gone before the reply") << "before reply" << true
                                               << QStringList{"log 1 Read USB Error", "connected 0"};
        QTest::newRow("never answers") << "silent" << false
                                       << QStringList{"log 1 No answer from the board", "connected 0"};
        QTest::newRow("never answers, keep-alive asked twice")
            << "silent" << true
            << QStringList{"log 0 No answer from the board: asking again", "log 1 No answer from the board",
                           "connected 0"};
    }
    void losingTheBoard()
    {
        QFETCH(QString, fault);
        QFETCH(bool, keepAlive);
        QFETCH(QStringList, expected);
        Monitor monitor(board.get());
        monitor.tick();
        monitor.takeEvents();
        if (fault == "unplug")
            board->unplug();
        else if (fault == "before reply")
            board->loseDeviceBeforeReply(board->exchangeCount() + 1);
        else
            board->setAnswering(false);
        monitor.usbTransport().setReadWaitLimitMs(20000);
        if (keepAlive) {
            monitor.tick();
        } else {
            QCOMPARE(monitor.Transfer("CRVS lfmt ", true), QByteArray(""));
        }
        QCOMPARE(monitor.events, expected);
        QVERIFY(!monitor.IsConnected());
    }

    // One keep-alive reply lost on the way is asked for again: the board
    // stays held, and the next poll goes on as before.
    void missedKeepAliveReplyIsAskedAgain()
    {
        Monitor monitor(board.get());
        monitor.tick();
        monitor.takeEvents();
        board->missStatusReply(1);
        monitor.tick();
        QVERIFY(monitor.IsConnected());
        QCOMPARE(monitor.takeEvents(), QStringList{"log 0 No answer from the board: asking again"});
        monitor.tick();
        QVERIFY(monitor.events.isEmpty());
        QCOMPARE(board->commandLog().mid(3), (QStringList{"GETINFO", "GETINFO", "GETINFO"}));
    }

    // A silent board: an exchange the board answers at once gives up after a
    // short wait, one answered only when its work is done waits the full limit.
    void silentBoardWait_data()
    {
        QTest::addColumn<bool>("awaitingWork");
        QTest::addColumn<int>("reads");   // each read of a reply asks 4596 ms
        QTest::newRow("prompt reply: 30 s") << false << 7;
        QTest::newRow("work reply: 10 min") << true << 131;
    }
    void silentBoardWait()
    {
        QFETCH(bool, awaitingWork);
        QFETCH(int, reads);
        Monitor monitor(board.get());
        monitor.tick();
        board->setAnswering(false);
        board->clearTransfers();
        const QByteArray command = "CRVS lfmt ";
        const QByteArray reply = awaitingWork ? monitor.TransferAwaitingWork(command, true)
                                              : monitor.Transfer(command, true);
        QCOMPARE(reply, QByteArray(""));
        int readsSeen = 0;
        for (const auto &transfer : board->transfers())
            readsSeen += transfer.in ? 1 : 0;
        QCOMPARE(readsSeen, reads);
        QVERIFY(!monitor.IsConnected());
    }

    // A board that is attached but never answers its greeting is not greeted
    // again on every tick (each greeting would block for the whole read
    // wait): only once it is plugged in again, or its retry time is up.
    void silentBoardIsLeftAlone_data()
    {
        QTest::addColumn<bool>("replugged");
        QTest::newRow("plugged in again") << true;
        QTest::newRow("retry time up") << false;
    }
    void silentBoardIsLeftAlone()
    {
        QFETCH(bool, replugged);
        const int retryMs = replugged ? 60 * 1000 : 1000;
        board->setAnswering(false);
        Monitor monitor(board.get());
        monitor.retrySilentBoardsAfter(retryMs);
        monitor.tick();
        const QStringList silent{"log 1 No answer from the board", "connected 0"};
        QCOMPARE(monitor.takeEvents(), silent + QStringList{"log 1 " + QString(kLeftAlone).arg("usb:1-1:0")});
        for (int i = 0; i < 3; ++i)
            monitor.tick();
        QVERIFY(monitor.events.isEmpty());
        QCOMPARE(board->commandLog(), QStringList{kGreeting});

        if (replugged) {
            board->unplug();
            monitor.tick();
            board->plug();
        } else {
            QThread::msleep(retryMs + 50);   // no event loop: only the hand-made ticks run
            monitor.tick();   // greeted again, still silent: not logged a second time
            QCOMPARE(monitor.takeEvents(), silent);
            QThread::msleep(retryMs + 50);
        }
        board->setAnswering(true);
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), (QStringList{"greeted", "connected 1"}));
        QCOMPARE(board->commandLog().count(kGreeting), replugged ? 4 : 5);
    }

    void newMessagesReadInChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("left alone") << "TUsbDevice" << kLeftAlone << QString::fromUtf8("开发板（%1）没有应答：重新插上后或一分钟后再与它连接");
        QTest::newRow("reply too long") << "TUsbDevice"
            << "The board's reply was longer than %1 bytes: %2 more bytes were dropped"
            << QString::fromUtf8("开发板的应答超过 %1 字节：多出的 %2 字节已丢弃");
        QTest::newRow("listed board denied") << "BoardList"
            << "Access was denied: run 'tessalink-cli udev' for the steps"
            << QString::fromUtf8("没有访问权限：运行 'tessalink-cli udev' 查看设置步骤");
        QTest::newRow("keep-alive asked again") << "TUsbDevice" << "No answer from the board: asking again"
                                                << QString::fromUtf8("开发板没有应答：再问一次");
    }
    void newMessagesReadInChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        QTranslator translator;
        QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), chinese);
    }

    void replugClearsQuiet()
    {
        Monitor monitor(board.get());
        monitor.tick();
        monitor.takeEvents();
        monitor.setQuiet(true);
        board->unplug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), QStringList{"connected 0"});   // quiet hides messages, not the loss
        monitor.tick();
        QVERIFY(monitor.events.isEmpty());
        board->plug();
        monitor.tick();
        QCOMPARE(monitor.takeEvents(), (QStringList{"greeted", "connected 1"}));
        QVERIFY(!monitor.isQuiet());
        QCOMPARE(board->commandLog().count(kGreeting), 6);
    }

    void transferWithoutBoard_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("reported") << false << QStringList{"log 1 USB Cable not Connected or else error"};
        QTest::newRow("quiet") << true << QStringList{};
    }
    void transferWithoutBoard()
    {
        QFETCH(bool, quiet);
        QFETCH(QStringList, expected);
        Monitor monitor(board.get());
        monitor.setQuiet(quiet);
        const QByteArray reply = monitor.Transfer("GETINFO", true);
        QVERIFY(!reply.isNull());
        QVERIFY(reply.isEmpty());
        QCOMPARE(monitor.events, expected);
        QVERIFY(board->commandLog().isEmpty());
    }

    // Connected(true) reaches a receiver only while the board is still held.
    void connectedOnlyWhileHeld_data()
    {
        QTest::addColumn<int>("loseAtExchange");       // the write fails
        QTest::addColumn<int>("loseBeforeReply");      // the read fails
        QTest::addColumn<bool>("identify");            // boardGreeted() talks to the board
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first greeting not written") << 1 << 0 << false
                                                    << QStringList{"log 1 Write USB Error", "connected 0"};
        QTest::newRow("last greeting unanswered") << 0 << 3 << false
                                                  << QStringList{"log 1 Read USB Error", "connected 0"};
        QTest::newRow("lost while identified") << 0 << 5 << true
                                               << QStringList{"greeted", "log 1 Read USB Error", "connected 0"};
        QTest::newRow("identified") << 0 << 0 << true << QStringList{"greeted", "connected 1"};
    }
    void connectedOnlyWhileHeld()
    {
        QFETCH(int, loseAtExchange);
        QFETCH(int, loseBeforeReply);
        QFETCH(bool, identify);
        QFETCH(QStringList, expected);
        board->loseDeviceAtExchange(loseAtExchange);
        board->loseDeviceBeforeReply(loseBeforeReply);
        Monitor monitor(board.get());
        if (identify) {
            monitor.onGreeted = [](Monitor &m) {
                for (char digit = '0'; digit <= '9' && m.IsConnected(); ++digit) {
                    if (!m.Transfer(QByteArray("GETHW ") + digit, true).startsWith(' '))
                        break;
                }
            };
        }
        monitor.tick();
        QCOMPARE(monitor.events, expected);   // the greeting also stops once the board is gone
    }
};

QTEST_GUILESS_MAIN(TestTUsbDevice)
#include "tst_tusbdevice.moc"
