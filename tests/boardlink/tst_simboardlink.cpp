// A simulated board served on a socket and reached through the backend
// interface from the other side: what the link sends arrives byte for byte,
// the board's faults and refusals come through as they are, a connection
// that ends releases the board, and a server that leaves loses it.

#include "boardlink/tusbdevcommand.h"
#include "sim/simboardclient.h"
#include "sim/simboardserver.h"
#include "sim/simulatedboard.h"
#include "tests/support/patternbytes.h"
#include "tests/support/polledlink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestSimboardLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linkFlashesTheServedBoard();
    void faultsComeThrough_data();
    void faultsComeThrough();
    void anEndedConnectionReleasesTheBoard();
    void aServerThatLeavesLosesTheBoard();
    void aCancelEndsAWaitOnTheServedBoard();
    void keepsToItsOwnSocket();
    void answersAGreetingWithItsStoreAndUarts();

private:
    QString socketPath() const { return dir->filePath("board.sock"); }
    bool serve();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<SimboardServer> server;
};

void TestSimboardLink::init()
{
    dir = std::make_unique<QTemporaryDir>();
    SimulatedBoard::Config config;
    config.resetMs = 0;
    config.busyPolls = 0;
    config.storeDir = dir->filePath("store");
    board = std::make_unique<SimulatedBoard>(config);
    QVERIFY(serve());
}

void TestSimboardLink::cleanup()
{
    server.reset();
    board.reset();
    dir.reset();
}

bool TestSimboardLink::serve()
{
    server = std::make_unique<SimboardServer>(*board, board->storeDirectory(),
                                              QList<SimboardWire::Uart>{{"usb:1-1", "/dev/uart-of-test"}});
    QString why;
    const bool ok = server->listen(socketPath(), &why);
    if (!ok)
        qWarning() << why;
    return ok;
}

void TestSimboardLink::linkFlashesTheServedBoard()
{
    SimboardClient client(socketPath());
    PolledLink link(&client);
    QSignalSpy attached(&link, &TUsbDevCommand::NewDeviceAttached);
    QTRY_VERIFY((link.poll(), link.IsConnected() && !attached.isEmpty()));
    const QString info = attached.last().first().toString();
    QVERIFY2(info.contains("S5PV210"), qPrintable(info));
    // Large enough for many packets, odd so that the last one is short.
    const QByteArray kernel = patternBytes(300001, 3);
    QFile file(dir->filePath("zImage"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kernel);
    file.close();
    QSignalSpy finished(&link, &TUsbDevCommand::SendFinished);
    link.SendKernel(file.fileName());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(board->storedFile("kern"), kernel);
}

void TestSimboardLink::faultsComeThrough_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("openResult");
    QTest::addColumn<int>("writeResult");
    QTest::addColumn<int>("readResult");
    QTest::newRow("none") << "" << int(UsbResult::Ok) << int(UsbResult::Ok) << int(UsbResult::Ok);
    QTest::newRow("denied") << "denied" << int(UsbResult::AccessDenied) << -1 << -1;
    QTest::newRow("held by another program") << "held" << int(UsbResult::Busy) << -1 << -1;
    QTest::newRow("silent") << "silent" << int(UsbResult::Ok) << int(UsbResult::Ok)
                            << int(UsbResult::Timeout);
    QTest::newRow("taking no data") << "full" << int(UsbResult::Ok) << int(UsbResult::Timeout)
                                    << int(UsbResult::Timeout);
    QTest::newRow("lost as written") << "lost" << int(UsbResult::Ok) << int(UsbResult::NoDevice)
                                     << int(UsbResult::NoDevice);
}

void TestSimboardLink::faultsComeThrough()
{
    QFETCH(QString, fault);
    QFETCH(int, openResult);
    QFETCH(int, writeResult);
    QFETCH(int, readResult);
    board->setAccessDenied(fault == "denied");
    board->setHeld(fault == "held");
    board->setAnswering(fault != "silent");
    board->setTakingData(fault != "full");
    if (fault == "lost")
        board->loseDeviceAtExchange(1);

    SimboardClient client(socketPath());
    const std::vector<std::string> names = client.enumerateInterfaces();
    QCOMPARE(names, std::vector<std::string>{"usb:1-1:0"});
    UsbDeviceDescriptor device;
    UsbInterfaceDescriptor interface;
    QVERIFY(client.describe(names.front(), device, interface));
    QCOMPARE(device.idVendor, uint16_t(0x18D1));
    QCOMPARE(device.speed, UsbSpeed::High);
    QCOMPARE(interface.bInterfaceSubClass, uint8_t(0x42));

    UsbResult why = UsbResult::Error;
    std::unique_ptr<UsbInterface> opened = client.open(names.front(), &why);
    QCOMPARE(int(why), openResult);
    if (writeResult < 0) {
        QVERIFY(!opened);
        return;
    }
    QVERIFY(opened);
    std::string serial;
    QVERIFY(opened->serialNumber(serial));
    QCOMPARE(serial, std::string("SIM210"));
    const QByteArray command = "GETHW 0";
    size_t moved = 99;
    QCOMPARE(int(opened->bulkWrite(reinterpret_cast<const uint8_t *>(command.constData()),
                                   size_t(command.size()), 1000, moved)),
             writeResult);
    QCOMPARE(moved, writeResult == int(UsbResult::Ok) ? size_t(command.size()) : size_t(0));
    uint8_t reply[512];
    QCOMPARE(int(opened->bulkRead(reply, sizeof reply, 1000, moved)), readResult);
    if (readResult == int(UsbResult::Ok))
        QCOMPARE(QByteArray(reinterpret_cast<char *>(reply), int(moved)),
                 QByteArray(" Corvidstone development board, Hyperload v2.1"));
    else
        QCOMPARE(moved, size_t(0));
}

void TestSimboardLink::anEndedConnectionReleasesTheBoard()
{
    SimboardClient client(socketPath());
    std::unique_ptr<UsbInterface> opened = client.open("usb:1-1:0");
    QVERIFY(opened);
    QTRY_COMPARE(board->openInterfaces(), 1);
    opened.reset();
    QTRY_COMPARE(board->openInterfaces(), 0);
    // A name the server does not serve opens nothing.
    UsbResult why = UsbResult::Ok;
    QVERIFY(!client.open("usb:9-9:0", &why));
    QCOMPARE(why, UsbResult::NoDevice);
}

void TestSimboardLink::aServerThatLeavesLosesTheBoard()
{
    SimboardClient client(socketPath());
    std::unique_ptr<UsbInterface> opened = client.open("usb:1-1:0");
    QVERIFY(opened);
    server.reset();
    QCOMPARE(board->openInterfaces(), 0);
    QVERIFY(!QFile::exists(socketPath()));
    size_t moved = 0;
    const uint8_t command[] = {'G', 'E', 'T', 'I', 'N', 'F', 'O'};
    QCOMPARE(opened->bulkWrite(command, sizeof command, 1000, moved), UsbResult::NoDevice);
    QVERIFY(client.enumerateInterfaces().empty());
    QString why;
    QVERIFY(!client.reachable(&why));
    QVERIFY2(!why.isEmpty(), "no reason given");
    // Served again, the board is on the bus again for the same client.
    QVERIFY(serve());
    QCOMPARE(client.enumerateInterfaces(), std::vector<std::string>{"usb:1-1:0"});
}

// A transfer waiting on a served board that does not answer ends at a
// cancel from another thread, long before its time-out, and so does every
// later one; the connection goes with it, which lets go of the board once
// the server's own wait on it is over.
void TestSimboardLink::aCancelEndsAWaitOnTheServedBoard()
{
    SimboardClient client(socketPath());
    std::unique_ptr<UsbInterface> opened = client.open("usb:1-1:0");
    QVERIFY(opened);
    board->setTimeoutSitOutMs(-1);
    board->setAnswering(false);
    size_t moved = 0;
    const uint8_t command[] = {'G', 'E', 'T', 'I', 'N', 'F', 'O'};
    QCOMPARE(opened->bulkWrite(command, sizeof command, 1000, moved), UsbResult::Ok);
    std::thread canceller([&opened] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        opened->cancelTransfers();
    });
    QElapsedTimer clock;
    clock.start();
    uint8_t reply[512];
    const UsbResult result = opened->bulkRead(reply, sizeof reply, 3000, moved);
    canceller.join();
    QCOMPARE(result, UsbResult::Cancelled);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(opened->bulkWrite(command, sizeof command, 3000, moved), UsbResult::Cancelled);
    QTRY_COMPARE_WITH_TIMEOUT(board->openInterfaces(), 0, 10000);
}

void TestSimboardLink::keepsToItsOwnSocket()
{
    // A second server on a live socket is refused; the first keeps serving.
    SimboardServer second(*board, QString(), {});
    QString why;
    QVERIFY(!second.listen(socketPath(), &why));
    QVERIFY2(why.contains("another server"), qPrintable(why));
    QCOMPARE(SimboardClient(socketPath()).enumerateInterfaces().size(), size_t(1));

    // A file that is not a socket is not replaced.
    QFile plain(dir->filePath("not-a-socket"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("keep me");
    plain.close();
    QVERIFY(!second.listen(plain.fileName(), &why));
    QVERIFY2(why.contains("not a socket"), qPrintable(why));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("keep me"));

    // A socket no server answers on (one killed before it could remove it)
    // is taken over.
    const QByteArray stale = dir->filePath("stale.sock").toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, stale.constData(), size_t(stale.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(QString::fromLocal8Bit(stale)));
    QVERIFY2(second.listen(QString::fromLocal8Bit(stale), &why), qPrintable(why));
    QCOMPARE(SimboardClient(QString::fromLocal8Bit(stale)).enumerateInterfaces().size(), size_t(1));
}

void TestSimboardLink::answersAGreetingWithItsStoreAndUarts()
{
    SimboardClient client(socketPath());
    QVERIFY(client.reachable());
    QCOMPARE(client.storeDirectory(), board->storeDirectory());
    const QList<SimboardWire::Uart> uarts = client.uarts();
    QCOMPARE(uarts.size(), 1);
    QCOMPARE(uarts.first().port, QString("usb:1-1"));
    QCOMPARE(uarts.first().path, QString("/dev/uart-of-test"));
}

QTEST_GUILESS_MAIN(TestSimboardLink)
#include "tst_simboardlink.moc"
