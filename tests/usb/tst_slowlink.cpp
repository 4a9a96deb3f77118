// A board on a slow USB link, emulated by umockdev with the speed the kernel
// reports in sysfs: the link warns once each time it finds the board, and
// says nothing of a board at high speed.

#include "emulatedusb.h" // glib before Qt: Qt's keyword macros clash with it

#include "boardlink/libusbbackend.h"
#include "boardlink/tusbdevice.h"
#include "boardlink/usbtransport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(UsbSpeed)

namespace {
const QString warning =
    QStringLiteral("Board connected at USB full speed: flashing will be slow; try another port or cable");

// The warnings among the link's log lines; each must be of the kind the
// views show as a warning.
int warningsIn(const QSignalSpy &logs)
{
    int count = 0;
    for (const QList<QVariant> &line : logs) {
        if (line.at(1).toString() != warning)
            continue;
        if (line.at(0).toInt() != 1)
            return -1;
        ++count;
    }
    return count;
}
} // namespace

class TestSlowLink : public QObject
{
    Q_OBJECT

private slots:
    void warnsOncePerConnection_data()
    {
        QTest::addColumn<QString>("sysfsSpeed");
        QTest::addColumn<UsbSpeed>("speed");
        QTest::addColumn<int>("warningsEach");

        QTest::newRow("full speed") << "12" << UsbSpeed::Full << 1;
        QTest::newRow("low speed") << "1.5" << UsbSpeed::Low << 1;
        QTest::newRow("high speed") << "480" << UsbSpeed::High << 0;
        QTest::newRow("super speed") << "5000" << UsbSpeed::Super << 0;
    }
    void warnsOncePerConnection()
    {
        QFETCH(QString, sysfsSpeed);
        QFETCH(UsbSpeed, speed);
        QFETCH(int, warningsEach);
        EmulatedDeviceShape shape = bootloaderDevice();
        shape.speed = sysfsSpeed.toStdString();
        EmulatedBus bus;
        EmulatedDevice &first = plugAnswering(bus, "2", shape);
        LibusbBackend backend;
        TUsbDevice link(&backend);
        link.usbTransport().setReadWaitLimitMs(500);
        QSignalSpy logs(&link, &TUsbDevice::ReportLog);
        QSignalSpy speeds(&link, &TUsbDevice::linkSpeedChanged);
        QSignalSpy connected(&link, &TUsbDevice::Connected);

        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 5000);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QCOMPARE(link.linkSpeed(), speed);
        QCOMPARE(speeds.count(), 1);
        QCOMPARE(speeds.at(0).at(0).value<UsbSpeed>(), speed);
        QCOMPARE(warningsIn(logs), warningsEach);

        // The keep-alive polls that follow find the same board: no repeat.
        QTRY_VERIFY_WITH_TIMEOUT(first.received().contains("GETINFO"), 5000);
        QCOMPARE(warningsIn(logs), warningsEach);

        bus.unplug("2");
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
        QCOMPARE(link.linkSpeed(), UsbSpeed::Unknown);
        QCOMPARE(speeds.last().at(0).value<UsbSpeed>(), UsbSpeed::Unknown);

        // Found again, it is a new connection and is told of again.
        plugAnswering(bus, "3", shape);
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 3, 5000);
        QCOMPARE(link.linkSpeed(), speed);
        QCOMPARE(warningsIn(logs), 2 * warningsEach);
    }

private:
    // A board that answers the greeting and the keep-alive polls.
    static EmulatedDevice &plugAnswering(EmulatedBus &bus, const QString &port,
                                         const EmulatedDeviceShape &shape)
    {
        EmulatedDevice &board = bus.plug(port, shape);
        board.answerEachWrite("o");
        return board;
    }
};

int main(int argc, char **argv) { return runEmulatedUsbTest<TestSlowLink>(argc, argv); }

#include "tst_slowlink.moc"
