#include "sim/simulatedboard.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A host-side exchange straight on the backend: one write, one read.
class Host
{
public:
    // Opens the interface at once. The board is held by reference and must outlive the Host, so
    // tests declare it first.
    explicit Host(SimulatedBoard &board) : board(board) { reopen(); }
    // Needed after each unplugging, as an interface opened before stays dead. With no board
    // present iface becomes null, and send() and reply() use it without a check, so callers test
    // the result first.
    bool reopen()
    {
        auto names = board.enumerateInterfaces();
        iface = names.empty() ? nullptr : board.open(names.front());
        return iface != nullptr;
    }
    // The number of bytes written is dropped; tests judge a write by its result. The default of
    // 1000 ms is the value they later look for in the recorded transfers.
    UsbResult send(const QByteArray &command, unsigned timeoutMs = 1000)
    {
        size_t done = 0;
        return iface->bulkWrite(reinterpret_cast<const uint8_t *>(command.constData()),
                                size_t(command.size()), timeoutMs, done);
    }
    // Returns the bytes received even when the result is not Ok, since a read can time out with
    // part of a reply in hand. One call takes at most 512 bytes; a longer reply needs more calls.
    QByteArray reply(UsbResult *result = nullptr, unsigned timeoutMs = 1000)
    {
        uint8_t buffer[512];
        size_t got = 0;
        const UsbResult r = iface->bulkRead(buffer, sizeof buffer, timeoutMs, got);
        if (result)
            *result = r;
        return QByteArray(reinterpret_cast<char *>(buffer), qsizetype(got));
    }
    // The marker stands for a failed write. A failed read shows as an empty array instead, so
    // tests that must tell failures apart use send() and reply().
    QByteArray exchange(const QByteArray &command)
    {
        return send(command) == UsbResult::Ok ? reply() : QByteArray("<lost>");
    }

    SimulatedBoard &board;
    std::unique_ptr<UsbInterface> iface;
};

// A reset of 50 ms brings a board that left the bootloader back well within the 2000 ms a test
// waits for it.
SimulatedBoard::Config quickConfig(const QString &store = QString())
{
    SimulatedBoard::Config config;
    config.resetMs = 50;
    config.storeDir = store;
    return config;
}

} // namespace

class TestSimulatedBoard : public QObject
{
    Q_OBJECT
private slots:
    void presentsOneBootloaderInterface()
    {
        SimulatedBoard::Config config;
        config.vendorId = 0x0BB4;
        SimulatedBoard board(config);
        QCOMPARE(board.enumerateInterfaces(), std::vector<std::string>{"usb:1-1:0"});
        UsbDeviceDescriptor device;
        UsbInterfaceDescriptor interface;
        QVERIFY(board.describe("usb:1-1:0", device, interface));
        QCOMPARE(device.idVendor, 0x0BB4);
        QCOMPARE(interface.bNumEndpoints, 2);
        QCOMPARE(int(interface.bInterfaceClass), 0xFF);
        QCOMPARE(int(interface.bInterfaceSubClass), 0x42);
        QCOMPARE(int(interface.bInterfaceProtocol), 0x03);
        // Describing opens nothing; the host holds what it opened until it lets go.
        QCOMPARE(board.openInterfaces(), 0);
        {
            std::unique_ptr<UsbInterface> held = board.open("usb:1-1:0");
            QVERIFY(held);
            QCOMPARE(board.openInterfaces(), 1);
        }
        QCOMPARE(board.openInterfaces(), 0);
        board.setAccessDenied(true);
        UsbResult why = UsbResult::Ok;
        QVERIFY(!board.open("usb:1-1:0", &why));
        QCOMPARE(why, UsbResult::AccessDenied);
        board.setAccessDenied(false);
        board.setHeld(true);
        QVERIFY(!board.open("usb:1-1:0", &why));
        QCOMPARE(why, UsbResult::Busy);
    }

    // What a setting says of the board's presence and serial number.
    void presenceAndSerialFromTheSetting()
    {
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting("210,serial=BENCH-7,arrive=300,replug=300", config));
        SimulatedBoard board(config);
        QVERIFY(board.enumerateInterfaces().empty());
        QTRY_VERIFY_WITH_TIMEOUT(!board.enumerateInterfaces().empty(), 2000);
        std::unique_ptr<UsbInterface> opened = board.open("usb:1-1:0");
        QVERIFY(opened);
        std::string serial;
        QVERIFY(opened->serialNumber(serial));
        QCOMPARE(serial, std::string("BENCH-7"));
        // Plugged in again: gone for a moment, and what was open stays dead.
        QTRY_VERIFY_WITH_TIMEOUT(board.enumerateInterfaces().empty(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!board.enumerateInterfaces().empty(), 2000);
        uint8_t byte = 0;
        size_t moved = 0;
        QCOMPARE(opened->bulkWrite(&byte, 1, 100, moved), UsbResult::NoDevice);
    }

    void answersCommands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("greeting") << QByteArray("SKIPINFO") << QByteArray("o");
        QTest::newRow("keep-alive") << QByteArray("GETINFO") << QByteArray("1 ");
        QTest::newRow("header") << QByteArray("GETHW 0")
                                << QByteArray(" Corvidstone development board, Hyperload v2.1");
        QTest::newRow("cpu") << QByteArray("GETHW 1") << QByteArray(" CPU: Exynos4412 (4412)");
        QTest::newRow("emmc") << QByteArray("GETHW 2") << QByteArray(" EMMC: 16G");
        QTest::newRow("extra") << QByteArray("GETHW 3") << QByteArray(" DDR: 1G");
        QTest::newRow("past the last line") << QByteArray("GETHW 4") << QByteArray("o");
        QTest::newRow("low format") << QByteArray("CRVS lfmt ") << QByteArray("o");
        QTest::newRow("low format, user") << QByteArray("CRVS fmtu ") << QByteArray("o");
        QTest::newRow("lcd type") << QByteArray("CRVS lcdt W50") << QByteArray("o");
        QTest::newRow("user-bin address") << QByteArray("CRVS abin 20008000") << QByteArray("o");
        QTest::newRow("bad address") << QByteArray("CRVS abin 0xZZ") << QByteArray("x");
        QTest::newRow("announce") << QByteArray("CRVS kern 3e8") << QByteArray("O");
        QTest::newRow("announce nothing") << QByteArray("CRVS kern 0") << QByteArray("x");
        QTest::newRow("unknown tag") << QByteArray("CRVS what 10") << QByteArray("x");
        QTest::newRow("stray data") << QByteArray("A123") << QByteArray("x");
        QTest::newRow("unknown") << QByteArray("HELLO") << QByteArray("x");
    }
    void answersCommands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting("4412,emmc=16G", config));
        config.extraInfoLines << "DDR: 1G";
        SimulatedBoard board(config);
        Host host(board);
        QCOMPARE(host.exchange(command), reply);
        QCOMPARE(board.commandLog(), QStringList{QString::fromLatin1(command)});
    }

    void parseSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("emmc");
        QTest::addColumn<int>("lowFormatMs");
        QTest::addColumn<int>("delayUs");
        QTest::newRow("plain") << "210" << true << "210" << "" << 0 << 0;
        QTest::newRow("emmc") << "4412,emmc=16G" << true << "4412" << "16G" << 0 << 0;
        QTest::newRow("spaces") << " 5250 , emmc = 8G " << true << "5250" << "8G" << 0 << 0;
        QTest::newRow("low format time") << "210,format=60000" << true << "210" << "" << 60000 << 0;
        QTest::newRow("not in the table") << "1234" << false << "" << "" << 0 << 0;
        QTest::newRow("empty") << "" << false << "" << "" << 0 << 0;
        QTest::newRow("unknown option") << "210,speed=3" << false << "" << "" << 0 << 0;
        QTest::newRow("empty emmc") << "210,emmc=" << false << "" << "" << 0 << 0;
        QTest::newRow("negative low format") << "210,format=-1" << false << "" << "" << 0 << 0;
        QTest::newRow("low format not a number") << "210,format=long" << false << "" << "" << 0 << 0;
        QTest::newRow("delay") << "210,delay=200" << true << "210" << "" << 0 << 200;
        QTest::newRow("negative delay") << "210,delay=-1" << false << "" << "" << 0 << 0;
        QTest::newRow("delay not a number") << "210,delay=fast" << false << "" << "" << 0 << 0;
        QTest::newRow("lost board, denied access") << "210,lose=9,denied" << true << "210" << "" << 0 << 0;
        QTest::newRow("negative lose") << "210,lose=-1" << false << "" << "" << 0 << 0;
        QTest::newRow("denied with a value") << "210,denied=no" << false << "" << "" << 0 << 0;
        QTest::newRow("full-speed link") << "210,usb=full" << true << "210" << "" << 3000 << 0;
        QTest::newRow("unknown link speed") << "210,usb=warp" << false << "" << "" << 0 << 0;
        QTest::newRow("faults by name") << "210,lose=boot,miss=2,held,silent,serial=A1,arrive=0,replug=900"
                                        << true << "210" << "" << 0 << 0;
        QTest::newRow("lost at an unknown operation") << "210,lose=zzzz" << false << "" << "" << 0 << 0;
        QTest::newRow("no first reply to miss") << "210,miss=0" << false << "" << "" << 0 << 0;
        QTest::newRow("negative arrival") << "210,arrive=-5" << false << "" << "" << 0 << 0;
        QTest::newRow("empty serial") << "210,serial=" << false << "" << "" << 0 << 0;
        QTest::newRow("no known CPU, a line of its own") << "none,line=RAM: 1G" << true << "" << "" << 0 << 0;
        QTest::newRow("debug UART") << "210,uart,reset=500" << true << "210" << "" << 0 << 0;
        QTest::newRow("debug UART with a value") << "210,uart=ttyS0" << false << "" << "" << 0 << 0;
    }
    void parseSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, ok);
        SimulatedBoard::Config config;
        QCOMPARE(SimulatedBoard::parseSetting(setting, config), ok);
        if (ok) {
            QFETCH(QString, cpu);
            QFETCH(QString, emmc);
            QFETCH(int, delayUs);
            QCOMPARE(config.cpuCode, cpu);
            QCOMPARE(config.emmc, emmc);
            QFETCH(int, lowFormatMs);
            QCOMPARE(config.lowFormatMs, lowFormatMs);
            QCOMPARE(config.delayUs, delayUs);
            QCOMPARE(config.pacedUsb, setting.contains(QLatin1String("usb=")));
            QCOMPARE(config.usbSpeed,
                     setting.endsWith(QLatin1String("usb=full")) ? UsbSpeed::Full : UsbSpeed::High);
            QCOMPARE(config.uart, setting.contains(QLatin1String("uart")));
        }
    }

    // A low format is answered once it is done: until then a read waits its
    // whole time-out and brings nothing, even when time-outs are otherwise
    // reported at once; the keep-alive after it is answered at once.
    void answersLowFormatWhenDone()
    {
        SimulatedBoard::Config config = quickConfig();
        config.lowFormatMs = 400;
        SimulatedBoard board(config);
        Host host(board);
        QElapsedTimer clock;
        // One clock runs over both reads. The first gives up after 100 ms; the second gets the
        // reply once 400 ms have passed since the command. The limit of 3000 lies below that
        // read's 5000 ms time-out, so it must have been ended by the reply.
        clock.start();
        QCOMPARE(host.send("CRVS lfmt "), UsbResult::Ok);
        UsbResult result;
        QCOMPARE(host.reply(&result, 100), QByteArray());
        QCOMPARE(result, UsbResult::Timeout);
        QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(host.reply(&result, 5000), QByteArray("o"));
        QCOMPARE(result, UsbResult::Ok);
        QVERIFY2(clock.elapsed() >= 400 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        clock.start();
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
        // The limit is below the 400 ms of the format, so a second format delay would be noticed.
        QVERIFY(clock.elapsed() < 300);
    }

    // The setting says how much of a time-out is really waited: 0 none, -1 all, a positive number
    // at most that many milliseconds. For a 500 ms transfer, 200 gives 200, and the upper limit of
    // 450 tells this from the full wait.
    void sitsOutTimeouts_data()
    {
        QTest::addColumn<bool>("write");     // a write the board does not take, else a silent read
        QTest::addColumn<int>("sitOutMs");
        QTest::addColumn<int>("shortestMs");
        QTest::addColumn<int>("longestMs");   // generous: a loaded machine only adds time
        QTest::newRow("silent read, at once") << false << 0 << 0 << 150;
        QTest::newRow("silent read, whole time-out") << false << -1 << 500 << 3000;
        QTest::newRow("silent read, capped") << false << 200 << 200 << 450;
        QTest::newRow("stalled write, at once") << true << 0 << 0 << 150;
        QTest::newRow("stalled write, whole time-out") << true << -1 << 500 << 3000;
        QTest::newRow("stalled write, capped") << true << 200 << 200 << 450;
    }
    void sitsOutTimeouts()
    {
        QFETCH(bool, write);
        QFETCH(int, sitOutMs);
        QFETCH(int, shortestMs);
        QFETCH(int, longestMs);
        SimulatedBoard board(quickConfig());
        Host host(board);
        board.setTimeoutSitOutMs(sitOutMs);
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));   // a board that answers waits for nothing
        QElapsedTimer clock;
        clock.start();
        UsbResult result;
        if (write) {
            board.setTakingData(false);
            result = host.send("GETINFO", 500);
        } else {
            // A silent board still takes the write; just the read fails. With setTakingData(false)
            // it is the write itself that times out.
            board.setAnswering(false);
            QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
            host.reply(&result, 500);
        }
        const qint64 took = clock.elapsed();
        QCOMPARE(result, UsbResult::Timeout);
        QVERIFY2(took >= shortestMs && took < longestMs, qPrintable(QString::number(took)));
    }

    // A board unplugged while a read waits ends that read at once.
    void unplugEndsAWait()
    {
        SimulatedBoard board(quickConfig());
        Host host(board);
        // Without this the read would report its time-out at once and there would be no wait for
        // the unplugging to end.
        board.setTimeoutSitOutMs(-1);
        board.setAnswering(false);
        QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
        std::thread unplugger([&board] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            board.unplug();
        });
        QElapsedTimer clock;
        clock.start();
        UsbResult result;
        host.reply(&result, 10000);
        // Joined before the first check that can leave the function, because destroying a thread
        // that is still joinable ends the program.
        unplugger.join();
        QCOMPARE(result, UsbResult::NoDevice);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void storesFileAndLogsCommands()
    {
        QTemporaryDir store;
        SimulatedBoard board(quickConfig(store.path()));
        Host host(board);
        QByteArray image(1000, Qt::Uninitialized);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 + i / 256);
        // Replaces bytes 100 to 399 with as many zeros, so the size stays 1000. A hole must read
        // back as zeros.
        image.replace(100, 300, QByteArray(300, '\0'));   // a zero run becomes a hole
        QCOMPARE(host.exchange("CRVS kern 3e8"), QByteArray("O"));
        // After 510 of 1000 bytes the board asks for more with "O"; the remaining 490 complete the
        // file and bring "o".
        QCOMPARE(host.exchange("A" + image.left(510)), QByteArray("O"));
        QCOMPARE(host.exchange("A" + image.mid(510)), QByteArray("o"));
        // A complete file leaves the board busy for two polls under this configuration; the third
        // finds it idle.
        QCOMPARE(host.exchange("GETINFO"), QByteArray("0 Writing kern to flash"));
        QCOMPARE(host.exchange("GETINFO"), QByteArray("0 Writing kern to flash"));
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
        QCOMPARE(board.storedFile("kern"), image);
        QCOMPARE(board.storedFilePath("kern"), store.filePath("kern"));
        // The data packets are summed up in a single log line, written when the file is complete.
        const QStringList expected = {"CRVS kern 3e8", "data kern 1000 bytes in 2 packets",
                                      "GETINFO", "GETINFO", "GETINFO"};
        QCOMPARE(board.commandLog(), expected);
        QFile log(store.filePath("commands.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()), expected.join('\n') + '\n');
        // One announcement, two data packets and three polls make six exchanges, although the log
        // has five lines.
        QCOMPARE(board.exchangeCount(), 6);
    }

    // 400 hexadecimal announces 1024 bytes but 100 arrive. The next command ends the transfer: the
    // log line for the partial data comes before that command, and the poll finds the board idle
    // because nothing is being written to flash.
    void interruptedFileIsLoggedIncomplete()
    {
        SimulatedBoard board(quickConfig());
        Host host(board);
        host.exchange("CRVS fsig 400");
        host.exchange("A" + QByteArray(100, 'x'));
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
        QCOMPARE(board.commandLog().at(1), "data fsig 100 of 1024 bytes in 1 packets, incomplete");
    }

    // Booting takes the board off the bus before any reply, while running a user binary first
    // delivers the reply to its last data packet.
    void leavesBootloaderAndComesBack_data()
    {
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<bool>("lastReplyArrives");
        QTest::newRow("boot") << QByteArrayList{"CRVS boot "} << false;
        QTest::newRow("user bin run") << QByteArrayList{"CRVS rbin 2", "Axy"} << true;
    }
    void leavesBootloaderAndComesBack()
    {
        QFETCH(QByteArrayList, commands);
        QFETCH(bool, lastReplyArrives);
        SimulatedBoard board(quickConfig());
        Host host(board);
        for (int i = 0; i < commands.size(); ++i) {
            // Fetches the earlier reply so that it cannot be mistaken for the last one. The last
            // stays unread until after the loop.
            if (i > 0)
                host.reply();   // the reply to the command before
            QCOMPARE(host.send(commands.at(i)), UsbResult::Ok);
        }
        UsbResult result;
        const QByteArray last = host.reply(&result);
        QCOMPARE(result, lastReplyArrives ? UsbResult::Ok : UsbResult::NoDevice);
        QVERIFY(!board.isPlugged());
        QVERIFY(board.enumerateInterfaces().empty());
        QCOMPARE(host.send("GETINFO"), UsbResult::NoDevice);
        QTRY_VERIFY_WITH_TIMEOUT(board.isPlugged(), 2000);
        QCOMPARE(host.send("GETINFO"), UsbResult::NoDevice);   // the old interface stays dead
        QVERIFY(host.reopen());
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
        if (lastReplyArrives)
            QCOMPARE(last, QByteArray("o"));
    }

    // Exchanges are numbered from 1 over the board's whole life, and plugging it in again does not
    // restart the count. Number 2 gets a false reply, number 3 loses the board between write and
    // read, and number 4 loses it at the write.
    void injectedFaults()
    {
        SimulatedBoard board(quickConfig());
        Host host(board);
        board.replyAtExchange(2, "zz");
        board.loseDeviceBeforeReply(3);
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
        QCOMPARE(host.exchange("GETINFO"), QByteArray("zz"));
        // The write succeeds because the board goes just before its reply, so this command is
        // still logged.
        QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
        UsbResult result;
        host.reply(&result);
        QCOMPARE(result, UsbResult::NoDevice);
        QVERIFY(board.enumerateInterfaces().empty());

        board.plug();
        QVERIFY(host.reopen());
        board.loseDeviceAtExchange(4);
        QCOMPARE(host.send("GETINFO"), UsbResult::NoDevice);
        QVERIFY(!board.isPlugged());
        QCOMPARE(board.commandLog().size(), 3);   // the lost write never arrived

        board.plug();
        QVERIFY(host.reopen());
        board.setAnswering(false);
        QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
        QElapsedTimer clock;
        clock.start();
        host.reply(&result);
        QCOMPARE(result, UsbResult::Timeout);
        QVERIFY(clock.elapsed() < 100);   // tests must not sit out the time-out
        board.setAnswering(true);
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
    }

    // A reply is one transfer on the bus: what a read leaves of it is what the
    // next read gets, before any later reply.
    void repliesWaitOnTheBus()
    {
        SimulatedBoard board(quickConfig());
        Host host(board);
        // The reply has 516 bytes, four more than one read takes, so "tail" is left on the bus
        // when the next command is sent.
        const QByteArray longReply = QByteArray(512, 'a') + "tail";
        board.replyAtExchange(1, longReply);
        // Splitting "1 " after one byte gives "1" with a time-out, then the blank with Ok.
        // Splitting after two bytes gives the whole reply with a time-out and leaves nothing for
        // the next read.
        board.splitReplyAtExchange(2, 1);
        board.splitReplyAtExchange(3, 2);
        UsbResult result;
        QCOMPARE(host.exchange("GETINFO"), longReply.left(512));
        QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
        // The old remainder comes first even though exchange 2 has already been sent; its own
        // reply follows in the next two reads.
        QCOMPARE(host.reply(&result), QByteArray("tail"));
        QCOMPARE(result, UsbResult::Ok);
        QCOMPARE(host.reply(&result), QByteArray("1"));   // split at a time-out
        QCOMPARE(result, UsbResult::Timeout);
        QCOMPARE(host.reply(&result), QByteArray(" "));
        QCOMPARE(result, UsbResult::Ok);
        QCOMPARE(host.send("GETINFO"), UsbResult::Ok);
        QCOMPARE(host.reply(&result), QByteArray("1 "));   // whole, but no closing packet
        QCOMPARE(result, UsbResult::Timeout);
        QCOMPARE(host.reply(&result), QByteArray());
        QCOMPARE(result, UsbResult::Timeout);

        board.setTakingData(false);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(host.send("GETINFO"), UsbResult::Timeout);
        QVERIFY(clock.elapsed() < 100);
        // A stalled write counts as an exchange although it is not logged.
        QCOMPARE(board.exchangeCount(), 4);
        QCOMPARE(board.commandLog().size(), 3);   // the stalled write never arrived
        // Failed transfers are recorded too, with the time-out the host asked for.
        QCOMPARE(board.transfers().back().timeoutMs, 1000u);
        board.setTakingData(true);
        QCOMPARE(host.exchange("GETINFO"), QByteArray("1 "));
    }

    void recordsTransfersAndDelaysThem()
    {
        SimulatedBoard board(quickConfig());
        Host host(board);
        // The delay applies to each transfer, and an exchange is one write and one read, so it
        // takes at least 250 us.
        board.setTransferDelayUs(125);
        const int exchanges = 200;
        std::vector<qint64> durationsUs;
        QElapsedTimer clock;
        for (int i = 0; i < exchanges; ++i) {
            clock.start();
            host.exchange("GETINFO");
            durationsUs.push_back(clock.nsecsElapsed() / 1000);
        }
        // Never shorter; the median, which a busy machine's preemptions do
        // not move, stays close to the two micro-frames asked for.
        std::sort(durationsUs.begin(), durationsUs.end());
        const qint64 median = durationsUs[durationsUs.size() / 2];
        QVERIFY2(durationsUs.front() >= 250, qPrintable(QString::number(durationsUs.front())));
        // Multiplied before dividing, which gives 325 us; 13 / 10 on its own would be 1 in whole
        // numbers.
        QVERIFY2(median < 250 * 13 / 10, qPrintable(QString::number(median)));
        const auto transfers = board.transfers();
        // Writes and reads alternate, so even entries are writes and odd ones reads: 200 exchanges
        // leave 400 entries.
        QCOMPARE(transfers.size(), size_t(2 * exchanges));
        QVERIFY(!transfers[0].in);
        QCOMPARE(transfers[0].length, size_t(7));
        QCOMPARE(transfers[0].timeoutMs, 1000u);
        QVERIFY(transfers[1].in);
        // For a read, length is the room in the buffer, and transferred is what came: the two
        // bytes of "1 ".
        QCOMPARE(transfers[1].length, size_t(512));
        QCOMPARE(transfers[1].transferred, size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestSimulatedBoard)
#include "tst_simulatedboard.moc"
