// The sender against the receivers of Debian's lrzsz on a pseudo-terminal:
// the receiver runs on the slave, the sender writes to the master.

#include "serialterm/xmodemsender.h"
#include "serialterm/xmodemframing.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The raw master as a QIODevice with readyRead; what the kernel takes no
// more of waits here until the master can be written again.
class MasterDevice : public QIODevice
{
public:
    explicit MasterDevice(int fd) : fd(fd), readable(fd, QSocketNotifier::Read), writable(fd, QSocketNotifier::Write)
    {
        connect(&readable, &QSocketNotifier::activated, this, [this] {
            // The notifier fires on every pass of the event loop while unread bytes wait, so it
            // stays off until readData has run.
            readable.setEnabled(false); // again once the sender has read
            emit readyRead();
        });
        // A terminal that can take bytes would trigger this notifier continually, so it is on only
        // while queued holds something.
        writable.setEnabled(false);
        connect(&writable, &QSocketNotifier::activated, this, &MasterDevice::flush);
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const ssize_t n = ::read(fd, data, size_t(max));
        // Switched on even when nothing was read; otherwise later bytes would go unannounced.
        readable.setEnabled(true);
        // The non-blocking master gives -1 when no byte waits; 0 tells QIODevice that there is
        // nothing yet instead of a read error.
        return n > 0 ? n : 0;
    }
    // Reports the whole size as written, because bytes the kernel refuses stay in queued and go
    // out in order from flush. The sender therefore sees no short writes.
    qint64 writeData(const char *data, qint64 size) override
    {
        queued.append(data, size);
        flush();
        return size;
    }

private:
    void flush()
    {
        while (!queued.isEmpty()) {
            const ssize_t n = ::write(fd, queued.constData(), size_t(queued.size()));
            if (n <= 0)
                break;
            queued.remove(0, n);
        }
        writable.setEnabled(!queued.isEmpty());
    }

    // Borrowed from PtyPair and not closed here. The tests declare the pair before the device, so
    // it is destroyed after it.
    int fd;
    QSocketNotifier readable;
    QSocketNotifier writable;
    QByteArray queued;
};

// Holds the receiving process for one test. A failed QVERIFY returns early from the test, and the
// destructor then still ends the process, even one halted by SIGSTOP, since kill() sends SIGKILL
// on Unix.
struct Receiver
{
    // rx (XMODEM) or rb (YMODEM) on the slave, writing into `dir`.
    void start(XmodemSender::Protocol protocol, const QString &slave, const QString &dir, const QStringList &extra)
    {
        // rx gets a relative file name and rb takes the name from the YMODEM header, so the
        // working directory decides where both write.
        process.setWorkingDirectory(dir);
        process.setStandardInputFile(slave);
        process.setStandardOutputFile(slave);
        QStringList args{"-b", "-q"};
        args += extra;
        // XMODEM sends no file name, so rx needs one as an argument; -c makes it ask for CRC-16
        // instead of the plain checksum.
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
    void arrives_data();
    void arrives();
    void receiverCancels_data();
    void receiverCancels();
    void noReceiver();
    void cancelTellsReceiver();
};

void TestXmodemSend::arrives_data()
{
    QTest::addColumn<XmodemSender::Protocol>("protocol");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("receiverArgs");
    // Sizes on both sides of the 128 and 1024 limits. 3 MiB in 1024-byte blocks is 3072 blocks, so
    // the one-byte block number wraps repeatedly.
    const QList<int> sizes{0, 1, 127, 128, 1023, 1024, 1025, 3 << 20};
    for (const auto protocol : {XmodemSender::Protocol::Xmodem, XmodemSender::Protocol::Ymodem}) {
        const char *name = protocol == XmodemSender::Protocol::Xmodem ? "xmodem" : "ymodem";
        for (const int blockSize : {128, 1024}) {
            for (const int size : sizes) {
                // rx keeps no file when no block comes, and rb ends its
                // batch on an empty file's header already.
                if (size == 0 || (blockSize == 128 && size > 1025))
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
    // With YMODEM the folders must be dropped from the name, as the file is looked for directly in
    // dir below.
    sender.start(protocol, data, "/some/folder/received.bin", blockSize);
    QVERIFY2(finished.wait(60000), receiver.process.readAllStandardError().constData());
    // The reason is compared before the success flag so that a failed transfer prints its message.
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY2(receiver.process.waitForFinished(10000), receiver.process.readAllStandardError().constData());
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
        // Padding may only fill up the last block: 1025 bytes sent as two 1024-byte blocks would
        // leave 1023. A difference of 1024 or more would mean a surplus block.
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
        // isRunning keeps a progress report that comes after the end from cancelling a second
        // time.
        if (sent >= (64 << 10) && sender.isRunning())
            sender.cancel();
    });
    sender.start(XmodemSender::Protocol::Ymodem, patternBytes(3 << 20), "big.bin");
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString("The transfer was cancelled."));
    // waitForFinished does not run this thread's event loop, so MasterDevice cannot flush during
    // it: rb sees only what has already reached the kernel. Its nonzero exit code shows that it
    // did not take the shortened file for a complete one.
    QVERIFY(receiver.process.waitForFinished(20000));
    QVERIFY(receiver.process.exitCode() != 0);
}

// Written out instead of using QTEST_MAIN so that a machine without pseudo-terminals or lrzsz
// returns 77, meaning skipped, before a test starts. The application object comes first because
// the notifiers and the waits on signals need its event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!PtyPair::available()) {
        qWarning("no pseudo-terminal can be opened here");
        return 77;
    }
    if (QStandardPaths::findExecutable("rx").isEmpty() || QStandardPaths::findExecutable("rb").isEmpty()) {
        qWarning("the lrzsz receivers rx and rb are not installed");
        return 77;
    }
    TestXmodemSend test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmodemsend.moc"
