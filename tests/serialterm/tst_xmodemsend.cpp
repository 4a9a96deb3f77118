// The sender against the receivers of Debian's lrzsz on a pseudo-terminal:
// the receiver runs on the slave, the sender writes to the master.

#include "serialterm/xmodemframing.h"
#include "serialterm/xmodemsender.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptymasterdevice.h"
#include "tests/support/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <csignal>
#include <cstdio>

namespace {

struct Receiver {
    // rx (XMODEM) or rb (YMODEM) on the slave, writing into `dir`.
    void start(XmodemSender::Protocol protocol, const QString &slave, const QString &dir,
               const QStringList &extra)
    {
        process.setWorkingDirectory(dir);
        process.setStandardInputFile(slave);
        process.setStandardOutputFile(slave);
        QStringList args{"-b", "-q"};
        args += extra;
        if (protocol == XmodemSender::Protocol::Xmodem)
            process.start(QStandardPaths::findExecutable("rx"), args + QStringList{"-c", "received.bin"});
        else
            process.start(QStandardPaths::findExecutable("rb"), args);
    }
    ~Receiver()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
};

} // namespace

class TestXmodemSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("rx").isEmpty() || QStandardPaths::findExecutable("rb").isEmpty())
            QSKIP("the lrzsz receivers rx and rb are not installed");
    }
    void arrives_data();
    void arrives();
    void receiverCancels_data();
    void receiverCancels();
    void receiverRefuses_data();
    void receiverRefuses();
    void noReceiver();
    void emptyXmodem();
    void cancelTellsReceiver();
};

void TestXmodemSend::arrives_data()
{
    QTest::addColumn<XmodemSender::Protocol>("protocol");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("receiverArgs");
    const QList<int> sizes{0, 1, 127, 128, 1023, 1024, 1025, 3 << 20};
    for (const auto protocol : {XmodemSender::Protocol::Xmodem, XmodemSender::Protocol::Ymodem}) {
        const char *name = protocol == XmodemSender::Protocol::Xmodem ? "xmodem" : "ymodem";
        for (const int blockSize : {128, 1024}) {
            for (const int size : sizes) {
                // XMODEM has no way to say a file is empty (see emptyXmodem).
                if ((size == 0 && protocol == XmodemSender::Protocol::Xmodem)
                    || (blockSize == 128 && size > 1025))
                    continue;
                QTest::addRow("%s %d-byte blocks, %d bytes", name, blockSize, size)
                    << protocol << blockSize << size << QStringList();
            }
        }
        // The receiver spoils a block now and then: the sender sends it again.
        QTest::addRow("%s with damaged blocks", name)
            << protocol << 1024 << (64 << 10) + 3 << QStringList{"--errors", "10000"};
    }
}

void TestXmodemSend::arrives()
{
    QFETCH(XmodemSender::Protocol, protocol);
    QFETCH(int, blockSize);
    QFETCH(int, size);
    QFETCH(QStringList, receiverArgs);
    PtyPair pty;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    QSignalSpy progress(&sender, &XmodemSender::progress);
    const QByteArray data = patternBytes(size);
    Receiver receiver;
    receiver.start(protocol, pty.slavePath, dir.path(), receiverArgs);
    sender.start(protocol, data, "/some/folder/received.bin", blockSize);
    QVERIFY2(finished.wait(60000), receiver.process.readAllStandardError().constData());
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The receiver may have left long before the sender stopped waiting for
    // the last answer, which then never came.
    QVERIFY2(receiver.process.state() == QProcess::NotRunning || receiver.process.waitForFinished(10000),
             receiver.process.readAllStandardError().constData());
    QCOMPARE(receiver.process.exitCode(), 0);
    QCOMPARE(progress.last(), (QList<QVariant>{qint64(size), qint64(size)}));

    QFile file(dir.filePath("received.bin"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    if (protocol == XmodemSender::Protocol::Ymodem) {
        QCOMPARE(got.size(), data.size());
        QVERIFY(got == data);
    } else {
        // XMODEM carries no size: the last block arrives with its padding.
        QVERIFY(got.size() >= data.size());
        QVERIFY(got.size() - data.size() < 1024);
        QVERIFY(got.left(data.size()) == data);
        QCOMPARE(got.mid(data.size()), QByteArray(got.size() - data.size(), Xmodem::Padding));
    }
}

void TestXmodemSend::receiverCancels_data()
{
    QTest::addColumn<XmodemSender::Protocol>("protocol");
    QTest::newRow("xmodem") << XmodemSender::Protocol::Xmodem;
    QTest::newRow("ymodem") << XmodemSender::Protocol::Ymodem;
}

// The receiver is stopped halfway; a CAN CAN on the line must end the
// transfer as failed with its reason rather than wait.
void TestXmodemSend::receiverCancels()
{
    QFETCH(XmodemSender::Protocol, protocol);
    PtyPair pty;
    QTemporaryDir dir;
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    Receiver receiver;
    receiver.start(protocol, pty.slavePath, dir.path(), {});
    bool stopped = false;
    connect(&sender, &XmodemSender::progress, this, [&](qint64 sent) {
        // Progress keeps coming, so the flag makes this run once, at the first report of 256 KiB
        // or more. The 3 MiB file leaves the transfer far from done at that point.
        if (sent < (256 << 10) || stopped)
            return;
        stopped = true;
        ::kill(pid_t(receiver.process.processId()), SIGSTOP);
        // What is written to the slave comes out at the master, so the sender takes these bytes
        // for the receiver's answer. The receiver is halted first to keep its own replies from
        // mixing with them.
        QFile slave(pty.slavePath);
        // A failure here leaves only the lambda; it is recorded, and the test itself goes on to
        // the wait below.
        QVERIFY(slave.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        slave.write(QByteArray(2, Xmodem::Can));
    });
    sender.start(protocol, patternBytes(3 << 20), "big.bin");
    QVERIFY(finished.wait(30000));
    QVERIFY(stopped);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString("The receiver cancelled the transfer."));
    ::kill(pid_t(receiver.process.processId()), SIGCONT);
}

void TestXmodemSend::receiverRefuses_data()
{
    QTest::addColumn<XmodemSender::Protocol>("protocol");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QStringList>("receiverArgs");
    // rb keeps a file it already has unless told to overwrite.
    QTest::newRow("ymodem, file exists") << XmodemSender::Protocol::Ymodem << "received.bin" << QStringList();
    // rx cannot create its file inside a folder that is not there.
    QTest::newRow("xmodem, bad path")
        << XmodemSender::Protocol::Xmodem << QString() << QStringList{"no/such/dir/x.bin"};
}

void TestXmodemSend::receiverRefuses()
{
    QFETCH(XmodemSender::Protocol, protocol);
    QFETCH(QString, existing);
    QFETCH(QStringList, receiverArgs);
    PtyPair pty;
    QTemporaryDir dir;
    if (!existing.isEmpty()) {
        QFile file(dir.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    sender.setTimeouts(10000, 20000);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    Receiver receiver;
    if (protocol == XmodemSender::Protocol::Xmodem) {
        receiver.process.setWorkingDirectory(dir.path());
        receiver.process.setStandardInputFile(pty.slavePath);
        receiver.process.setStandardOutputFile(pty.slavePath);
        receiver.process.start(QStandardPaths::findExecutable("rx"),
                               QStringList{"-b", "-q", "-c"} + receiverArgs);
    } else {
        receiver.start(protocol, pty.slavePath, dir.path(), receiverArgs);
    }
    sender.start(protocol, patternBytes(5000), "received.bin");
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString("The receiver cancelled the transfer."));
}

void TestXmodemSend::noReceiver()
{
    PtyPair pty;
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    // Shortened so that the sender gives up within the five seconds waited for below. PtyPair
    // keeps the slave open, so the sender meets a silent line, not a closed one.
    sender.setTimeouts(300, 1000);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    sender.start(XmodemSender::Protocol::Xmodem, "abc", "a.bin");
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(finished.at(0).at(1).toString().startsWith("The receiver did not ask for the file"));
    QVERIFY(!sender.isRunning());
}

// XMODEM cannot carry an empty file (rx keeps nothing when EOT comes
// first), so the sender says so instead of pretending it went.
void TestXmodemSend::emptyXmodem()
{
    PtyPair pty;
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    sender.start(XmodemSender::Protocol::Xmodem, QByteArray(), "empty.bin");
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(),
             QString("An empty file cannot be sent over XMODEM; use YMODEM."));
    QVERIFY(!sender.isRunning());
    QCOMPARE(pty.readFor(200), QByteArray());
}

// Cancelling from this side ends the receiver too.
void TestXmodemSend::cancelTellsReceiver()
{
    PtyPair pty;
    QTemporaryDir dir;
    MasterDevice device(pty.masterDescriptor());
    XmodemSender sender(&device);
    QSignalSpy finished(&sender, &XmodemSender::finished);
    Receiver receiver;
    receiver.start(XmodemSender::Protocol::Ymodem, pty.slavePath, dir.path(), {});
    connect(&sender, &XmodemSender::progress, this, [&](qint64 sent) {
        if (sent >= (64 << 10) && sender.isRunning())
            sender.cancel();
    });
    sender.start(XmodemSender::Protocol::Ymodem, patternBytes(3 << 20), "big.bin");
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString("The transfer was cancelled."));
    // With the event loop running, so that the sender's repeated cancel
    // goes out.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.process.state(), QProcess::NotRunning, 20000);
    QVERIFY(receiver.process.exitCode() != 0);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!PtyPair::available()) {
        qWarning("no pseudo-terminal can be opened here");
        return 77;
    }
    TestXmodemSend test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmodemsend.moc"
