// A simulated board on a paced link is as slow as a real board on a link of
// that speed: the bus time of each transfer, from the speed's packets per
// (micro-)frame, and a low format of a few seconds unless told otherwise.
#include "sim/simulatedboard.h"
#include "sim/usbbustiming.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>

using std::chrono::nanoseconds;

namespace {
qint64 us(nanoseconds time) { return std::chrono::duration_cast<std::chrono::microseconds>(time).count(); }
}

class TestPacedUsb : public QObject
{
    Q_OBJECT
private slots:
    void transferTime_data()
    {
        QTest::addColumn<UsbSpeed>("speed");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("microseconds");
        // One micro-frame to be scheduled, then 13 packets of 512 bytes per micro-frame.
        QTest::newRow("high, empty") << UsbSpeed::High << 0 << qint64(125 + 9);
        QTest::newRow("high, one byte") << UsbSpeed::High << 1 << qint64(125 + 9);
        QTest::newRow("high, one full packet") << UsbSpeed::High << 512 << qint64(125 + 9);
        QTest::newRow("high, a byte more") << UsbSpeed::High << 513 << qint64(125 + 19);
        QTest::newRow("high, 64 KiB less one") << UsbSpeed::High << 65535 << qint64(125 + 1230);
        // A frame of 1 ms, 19 packets of 64 bytes in it.
        QTest::newRow("full, one packet") << UsbSpeed::Full << 64 << qint64(1000 + 52);
        QTest::newRow("full, 512 bytes") << UsbSpeed::Full << 512 << qint64(1000 + 421);
        QTest::newRow("full, 64 KiB less one") << UsbSpeed::Full << 65535 << qint64(1000 + 53894);
        QTest::newRow("low, a packet and a byte") << UsbSpeed::Low << 9 << qint64(1000 + 2000);
        QTest::newRow("unknown is high") << UsbSpeed::Unknown << 513 << qint64(125 + 19);
    }
    void transferTime()
    {
        QFETCH(UsbSpeed, speed);
        QFETCH(int, bytes);
        QFETCH(qint64, microseconds);
        QCOMPARE(us(UsbBusTiming(speed).transferTime(size_t(bytes))), microseconds);
    }

    // The rates a real board reaches with the board link's packets.
    void exchangeRate_data()
    {
        QTest::addColumn<UsbSpeed>("speed");
        QTest::addColumn<int>("packetBytes");
        QTest::addColumn<double>("lowestMBps");
        QTest::addColumn<double>("highestMBps");
        QTest::newRow("high, 64 KiB packets") << UsbSpeed::High << 65535 << 40.0 << 47.0;
        QTest::newRow("high, 512-byte packets") << UsbSpeed::High << 512 << 1.8 << 2.1;
        QTest::newRow("full, 64 KiB packets") << UsbSpeed::Full << 65535 << 1.0 << 1.25;
        QTest::newRow("full, 512-byte packets") << UsbSpeed::Full << 512 << 0.15 << 0.25;
    }
    void exchangeRate()
    {
        QFETCH(UsbSpeed, speed);
        QFETCH(int, packetBytes);
        QFETCH(double, lowestMBps);
        QFETCH(double, highestMBps);
        const double rate = UsbBusTiming(speed).exchangeRate(size_t(packetBytes)) / 1e6;
        QVERIFY2(rate >= lowestMBps && rate <= highestMBps, qPrintable(QString::number(rate)));
    }

    // Exchanges as the board link makes them while it sends a file; the
    // whole never takes less than the bus time of its transfers, and not
    // much more.
    void boardTakesTheBusTime_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<UsbSpeed>("speed");
        QTest::addColumn<int>("packetBytes");
        QTest::addColumn<int>("exchanges");
        QTest::newRow("high, 510-byte packets") << "210,usb=high" << UsbSpeed::High << 511 << 600;
        QTest::newRow("high, 64 KiB packets") << "4412,usb=high" << UsbSpeed::High << 65535 << 80;
        QTest::newRow("full, 510-byte packets") << "210,usb=full" << UsbSpeed::Full << 511 << 50;
    }
    void boardTakesTheBusTime()
    {
        QFETCH(QString, setting);
        QFETCH(UsbSpeed, speed);
        QFETCH(int, packetBytes);
        QFETCH(int, exchanges);
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting(setting, config));
        SimulatedBoard board(config);
        const std::unique_ptr<UsbInterface> link = board.open(board.interfaceName());
        QVERIFY(link);

        const qint64 total = qint64(exchanges) * (packetBytes - 1);
        const QByteArray announcement = "CRVS kern " + QByteArray::number(total, 16);
        QByteArray packet(packetBytes, 'd');
        packet[0] = 'A';
        uint8_t reply[512];
        size_t done = 0;
        QCOMPARE(link->bulkWrite(reinterpret_cast<const uint8_t *>(announcement.constData()),
                                 size_t(announcement.size()), 1000, done),
                 UsbResult::Ok);
        QCOMPARE(link->bulkRead(reply, sizeof reply, 1000, done), UsbResult::Ok);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < exchanges; ++i) {
            QCOMPARE(link->bulkWrite(reinterpret_cast<const uint8_t *>(packet.constData()),
                                     size_t(packet.size()), 5000, done),
                     UsbResult::Ok);
            QCOMPARE(link->bulkRead(reply, sizeof reply, 5000, done), UsbResult::Ok);
            QCOMPARE(char(reply[0]), i + 1 < exchanges ? 'O' : 'o');
        }
        const qint64 tookUs = clock.nsecsElapsed() / 1000;
        const UsbBusTiming timing(speed);
        const qint64 busUs =
            exchanges * us(timing.transferTime(size_t(packetBytes)) + timing.transferTime(1));
        // The first transfer may start late in its time; a microsecond of
        // rounding per transfer.
        QVERIFY2(tookUs >= busUs - 2 * exchanges,
                 qPrintable(QStringLiteral("%1 us on a bus of %2").arg(tookUs).arg(busUs)));
        QVERIFY2(tookUs < 2 * busUs + 250000,
                 qPrintable(QStringLiteral("%1 us on a bus of %2").arg(tookUs).arg(busUs)));
        QCOMPARE(board.storedFile(QStringLiteral("kern")).size(), total);
    }

    // An unpaced board stays as fast as the host.
    void unpacedBoardIsNotPaced()
    {
        SimulatedBoard board;
        const std::unique_ptr<UsbInterface> link = board.open(board.interfaceName());
        uint8_t reply[512];
        size_t done = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5000; ++i) {
            link->bulkWrite(reinterpret_cast<const uint8_t *>("GETINFO"), 7, 1000, done);
            link->bulkRead(reply, sizeof reply, 1000, done);
        }
        // 5000 exchanges on a paced high-speed link would take 1.35 s.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void lowFormatTime_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("lowFormatMs");
        QTest::addColumn<UsbSpeed>("speed");
        QTest::newRow("not paced") << "210" << 0 << UsbSpeed::High;
        QTest::newRow("paced, high") << "210,usb=high" << 3000 << UsbSpeed::High;
        QTest::newRow("paced, low") << "210,usb=low" << 3000 << UsbSpeed::Low;
        QTest::newRow("time given after the speed") << "210,usb=high,format=0" << 0 << UsbSpeed::High;
        QTest::newRow("time given before the speed") << "210,format=500,usb=full" << 500 << UsbSpeed::Full;
        QTest::newRow("time alone") << "4412,format=800" << 800 << UsbSpeed::High;
    }
    void lowFormatTime()
    {
        QFETCH(QString, setting);
        QFETCH(int, lowFormatMs);
        QFETCH(UsbSpeed, speed);
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting(setting, config));
        QCOMPARE(config.lowFormatMs, lowFormatMs);
        QCOMPARE(config.usbSpeed, speed);
        QCOMPARE(config.pacedUsb, setting.contains(QLatin1String("usb=")));
    }
};

QTEST_GUILESS_MAIN(TestPacedUsb)
#include "tst_pacedusb.moc"
