#include "sim/usbbackendchoice.h"
#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"
#include "sim/simulatedboard.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs with TESSALINK_SIMULATED_BOARD=4412,emmc=16G and a store directory
// set in the environment, as a newcomer without a board would.
class TestBackendSelect : public QObject
{
    Q_OBJECT

    UsbTransport transport;   // on the backend the program chose

    QByteArray exchange(UsbHandle *handle, const QByteArray &command)
    {
        char reply[512];
        if (transport.write(handle, command.constData(), int(command.size())) < 0)
            return "<write failed>";
        const int n = transport.read(handle, reply, sizeof reply);
        return n < 0 ? QByteArray("<read failed>") : QByteArray(reply, n);
    }

private slots:
    void initTestCase() { useUsbBackendFromEnvironment(); }

    void environmentChoosesSimulatedBoard()
    {
        const QString store = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
        QVERIFY(!store.isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Simulated board 4412,emmc=16G keeps what it receives in .*store"));
        UsbBackend *chosen = usbBackend();
        QVERIFY(dynamic_cast<SimulatedBoard *>(chosen));
        QCOMPARE(usbBackend(), chosen);   // one board for the whole program

        UsbHandle *handle = transport.findDevice(isBootloaderInterface);
        QVERIFY(handle);
        QCOMPARE(exchange(handle, "GETHW 1"), QByteArray(" CPU: Exynos4412 (4412)"));
        QCOMPARE(exchange(handle, "GETHW 2"), QByteArray(" EMMC: 16G"));
        QFile log(QDir(store).filePath("commands.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("GETHW 1\nGETHW 2\n"));
        freeUsbHandle(handle);
    }

    void installedBackendWins()
    {
        SimulatedBoard mine;
        UsbBackend *fromEnvironment = usbBackend();
        setUsbBackend(&mine);
        QCOMPARE(usbBackend(), &mine);
        setUsbBackend(nullptr);
        QCOMPARE(usbBackend(), fromEnvironment);
    }

    // Links may hold interfaces of the backend made first, so a later
    // choice is refused, not silently dropped.
    void factorySetLateIsRefused()
    {
        UsbBackend *chosen = usbBackend();
        QVERIFY(chosen);
        QVERIFY(useUsbBackendFromEnvironment());   // the same choice again is no change
        QVERIFY(!setDefaultUsbBackendFactory([] {
            return std::unique_ptr<UsbBackend>(std::make_unique<SimulatedBoard>());
        }));
        QCOMPARE(usbBackend(), chosen);
    }
};

QTEST_GUILESS_MAIN(TestBackendSelect)
#include "tst_backendselect.moc"
