/*
 * Checks how the program picks its USB backend from environment variables: one simulated board, a
 * bus of several, or neither when the setting is not understood. initTestCase registers the
 * choice, the first usbBackend() call makes the board, and later calls return the same one. That
 * backend and the environment are shared by all tests in the process, so the order of the slots
 * matters: the first test expects the message printed when the board is made and a log with
 * nothing but its own commands. Tests that change the variables put them back for those after
 * them.
 */
#include "sim/usbbackendchoice.h"
#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"
#include "sim/simulatedboard.h"
#include "sim/simulatedbus.h"
#include "tests/support/patternbytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs with TESSALINK_SIMULATED_BOARD=4412,emmc=16G and a store directory
// set in the environment, as a newcomer without a board would.
class TestBackendSelect : public QObject
{
    Q_OBJECT

    UsbTransport transport;   // on the backend the program chose

    QByteArray exchange(UsbHandle *handle, const QByteArray &command)
    {
        return exchange(transport, handle, command);
    }
    // Sends one command and takes one read as its reply. The two marker texts match no expected
    // reply, so a failed comparison shows which half broke. The reply is built with its length, so
    // a NUL inside it would stay.
    static QByteArray exchange(UsbTransport &transport, UsbHandle *handle, const QByteArray &command)
    {
        char reply[512];
        if (transport.write(handle, command.constData(), int(command.size())) < 0)
            return "<write failed>";
        const int n = transport.read(handle, reply, sizeof reply);
        return n < 0 ? QByteArray("<read failed>") : QByteArray(reply, n);
    }

private slots:
    // Has to come before the first usbBackend() call, because a factory set once a backend exists
    // is refused. QtTest runs this slot ahead of all tests.
    void initTestCase() { useUsbBackendFromEnvironment(); }

    void environmentChoosesSimulatedBoard()
    {
        const QString store = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
        QVERIFY(!store.isEmpty());
        // This is also a demand: QtTest fails the test if the message does not come. It is set up
        // before the call that makes the board and prints it.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Simulated board 4412,emmc=16G keeps what it receives in .*store"));
        UsbBackend *chosen = usbBackend();
        QVERIFY(dynamic_cast<SimulatedBoard *>(chosen));
        QCOMPARE(usbBackend(), chosen);   // one board for the whole program

        UsbHandle *handle = transport.findDevice(isBootloaderInterface);
        QVERIFY(handle);
        QCOMPARE(exchange(handle, "GETHW 1"), QByteArray(" CPU: Exynos4412 (4412)"));
        QCOMPARE(exchange(handle, "GETHW 2"), QByteArray(" EMMC: 16G"));
        // The log is read while the handle is still open, so both commands must have reached the
        // file by then, not at closing.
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
        // Taking the installed backend out brings back the one made earlier; the pointer
        // comparison below would notice a newly built one.
        setUsbBackend(nullptr);
        QCOMPARE(usbBackend(), fromEnvironment);
    }

    // Links may hold interfaces of the backend made first, so a later
    // choice is refused, not silently dropped.
    void factorySetLateIsRefused()
    {
        // Makes sure a backend exists even when this test is run alone; without one the new
        // factory would not be late.
        UsbBackend *chosen = usbBackend();
        QVERIFY(chosen);
        QVERIFY(useUsbBackendFromEnvironment());   // the same choice again is no change
        QVERIFY(!setDefaultUsbBackendFactory([] {
            return std::unique_ptr<UsbBackend>(std::make_unique<SimulatedBoard>());
        }));
        QCOMPARE(usbBackend(), chosen);
    }

    // A list gives one board per entry on one bus, each with its own CPU,
    // options and store; what one receives never lands in another's.
    void listGivesBoardsWithStoresApart()
    {
        // Declared before the backend and so destroyed after it: the directory outlives the boards
        // that write into it.
        QTemporaryDir store;
        const QByteArray saved = qgetenv("TESSALINK_SIMULATED_BOARD_STORE");
        qputenv("TESSALINK_SIMULATED_BOARD", "210;4412,emmc=16G,busy=0");
        qputenv("TESSALINK_SIMULATED_BOARD_STORE", store.path().toLocal8Bit());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Simulated board usb:1-1 keeps what it receives in .*usb_1-1"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Simulated board usb:1-2 keeps what it receives in .*usb_1-2"));
        // Builds a separate backend owned by this test and leaves the program's own alone. The
        // variables are put back straight after, before a failing check can leave the function.
        std::unique_ptr<UsbBackend> backend = usbBackendFromEnvironment();
        qputenv("TESSALINK_SIMULATED_BOARD", "4412,emmc=16G");
        qputenv("TESSALINK_SIMULATED_BOARD_STORE", saved);

        auto *bus = dynamic_cast<SimulatedBus *>(backend.get());
        QVERIFY(bus);
        QCOMPARE(backend->enumerateInterfaces(), (std::vector<std::string>{"usb:1-1:0", "usb:1-2:0"}));
        const QList<QByteArray> cpuLines = {" CPU: S5PV210 (210)", " CPU: Exynos4412 (4412)"};
        const QList<QByteArray> emmcLines = {"o", " EMMC: 16G"};
        UsbTransport own(backend.get());
        for (int i = 0; i < 2; ++i) {
            UsbHandle *handle = own.openInterface(bus->board(i).interfaceName());
            QVERIFY(handle);
            QCOMPARE(exchange(own, handle, "GETHW 1"), cpuLines[i]);
            QCOMPARE(exchange(own, handle, "GETHW 2"), emmcLines[i]);
            // The files differ in length, 1000 and 1001 bytes, so they are announced as 3e8 and
            // 3e9 and cannot pass for one another.
            const QByteArray data = patternBytes(1000 + i, i + 1);
            QCOMPARE(exchange(own, handle, "CRVS kern " + QByteArray::number(data.size(), 16)),
                     QByteArray("O"));
            // The whole file fits in this one packet after the leading A, so the reply is already
            // the closing "o".
            QCOMPARE(exchange(own, handle, "A" + data), QByteArray("o"));
            freeUsbHandle(handle);
            QFile stored(QDir(store.path()).filePath(SimulatedBus::storeNameOf(SimulatedBus::portOf(i)) + "/kern"));
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QVERIFY(stored.readAll() == data);
        }
        QVERIFY(!QFile::exists(QDir(store.path()).filePath("kern")));
        QCOMPARE(QDir(store.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"usb_1-1", "usb_1-2"}));
    }

    // One unknown entry refuses the whole list, although 210 alone would be accepted, and the
    // warning quotes the full setting.
    void listWithAnUnknownEntryIsRefused()
    {
        qputenv("TESSALINK_SIMULATED_BOARD", "210;9999");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not understood: 210;9999"));
        std::unique_ptr<UsbBackend> backend = usbBackendFromEnvironment();
        qputenv("TESSALINK_SIMULATED_BOARD", "4412,emmc=16G");
        // Both casts also give null for a null backend, so the test accepts no backend as well as
        // one of another type.
        QVERIFY(!dynamic_cast<SimulatedBus *>(backend.get()));
        QVERIFY(!dynamic_cast<SimulatedBoard *>(backend.get()));
    }
};

QTEST_GUILESS_MAIN(TestBackendSelect)
#include "tst_backendselect.moc"
