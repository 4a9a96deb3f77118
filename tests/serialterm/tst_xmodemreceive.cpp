// The receiver against the senders of Debian's lrzsz on a pseudo-terminal:
// sx or sb runs on the slave as on a board, the receiver reads the master.
// Small files, so that the round trips stay short.

#include "serialterm/xmodemframing.h"
#include "serialterm/xmodemreceiver.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptymasterdevice.h"
#include "tests/support/ptypair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Sender {
    // `program` (sx or sb) on the slave, sending files from `dir`.
    void start(const QString &program, const QString &slave, const QString &dir, const QStringList &args)
    {
        process.setWorkingDirectory(dir);
        process.setStandardInputFile(slave);
        process.setStandardOutputFile(slave);
        process.start(QStandardPaths::findExecutable(program), QStringList{"-q"} + args);
    }
    ~Sender()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestXmodemReceive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("sx").isEmpty() || QStandardPaths::findExecutable("sb").isEmpty())
            QSKIP("the lrzsz senders sx and sb are not installed");
    }
    void init()
    {
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isOpen());
        QVERIFY(out.isValid() && in.isValid());
        device = std::make_unique<MasterDevice>(pty->masterDescriptor());
    }
    void cleanup()
    {
        device.reset();
        pty.reset();
    }
    void ymodemBatch();
    void xmodemFile_data();
    void xmodemFile();
    void namesComeFromTheSenderSafely_data();
    void namesComeFromTheSenderSafely();
    void cancelTellsTheSender();
    void noSender();

private:
    QString source(const QString &name, const QByteArray &content)
    {
        QFile file(out.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return name;
    }

    QTemporaryDir out; // the board's files
    QTemporaryDir in;  // the folder received into
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<MasterDevice> device;
};

// Two files in one batch, with their names and exact sizes; a name taken
// in the folder gets a number, and the file there stays as it was.
void TestXmodemReceive::ymodemBatch()
{
    const QByteArray first = patternBytes(1025, 1);
    const QByteArray second = patternBytes(3000, 2);
    source("u-boot.bin", first);
    source("kernel.img", second);
    {
        QFile taken(in.filePath("kernel.img"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("keep me");
    }
    XmodemReceiver receiver(device.get());
    QSignalSpy finished(&receiver, &XmodemReceiver::finished);
    QSignalSpy saved(&receiver, &XmodemReceiver::fileSaved);
    Sender sender;
    sender.start("sb", pty->slavePath, out.path(), {"u-boot.bin", "kernel.img"});
    receiver.start(XmodemReceiver::Protocol::Ymodem, in.path());
    QVERIFY2(finished.wait(30000), sender.process.readAllStandardError().constData());
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(sender.process.waitForFinished(10000));
    QCOMPARE(sender.process.exitCode(), 0);
    QCOMPARE(receiver.savedFiles(), (QStringList{in.filePath("u-boot.bin"), in.filePath("kernel (1).img")}));
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(1).at(1).toLongLong(), qint64(second.size()));
    QVERIFY(contents(in.filePath("u-boot.bin")) == first);
    QVERIFY(contents(in.filePath("kernel (1).img")) == second);
    QCOMPARE(contents(in.filePath("kernel.img")), QByteArray("keep me"));
}

void TestXmodemReceive::xmodemFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("size");
    QTest::newRow("128-byte blocks") << QStringList() << 700;
    QTest::newRow("1024-byte blocks") << QStringList{"-k"} << 2100;
}

// XMODEM carries no name and no size: the file gets a name of its own and
// ends with the last block's padding.
void TestXmodemReceive::xmodemFile()
{
    QFETCH(QStringList, args);
    QFETCH(int, size);
    const QByteArray data = patternBytes(size, 3);
    source("app.bin", data);
    XmodemReceiver receiver(device.get());
    QSignalSpy finished(&receiver, &XmodemReceiver::finished);
    Sender sender;
    sender.start("sx", pty->slavePath, out.path(), args + QStringList{"app.bin"});
    receiver.start(XmodemReceiver::Protocol::Xmodem, in.path());
    QVERIFY2(finished.wait(30000), sender.process.readAllStandardError().constData());
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(sender.process.waitForFinished(10000));
    QCOMPARE(sender.process.exitCode(), 0);
    QCOMPARE(receiver.savedFiles().size(), 1);
    const QString path = receiver.savedFiles().first();
    QVERIFY2(QFileInfo(path).fileName().startsWith("xmodem-"), qPrintable(path));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(in.path()).absolutePath());
    const QByteArray got = contents(path);
    QVERIFY(got.size() >= data.size() && got.size() - data.size() < 1024);
    QVERIFY(got.left(data.size()) == data);
    QCOMPARE(got.mid(data.size()), QByteArray(got.size() - data.size(), Xmodem::Padding));
}

void TestXmodemReceive::namesComeFromTheSenderSafely_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "zImage"
                           << "zImage";
    QTest::newRow("folders dropped") << "boot/dtbs/board.dtb"
                                     << "board.dtb";
    QTest::newRow("leading out of the folder") << "../../etc/passwd"
                                               << "passwd";
    QTest::newRow("a Windows path") << "C:\\images\\rootfs.img"
                                    << "rootfs.img";
    QTest::newRow("control characters") << "bad\x1b]0;x\x07name"
                                        << "bad]0;xname";
    QTest::newRow("only dots") << ".."
                               << "received.bin";
    QTest::newRow("empty after cleaning") << "dir/"
                                          << "received.bin";
    QTest::newRow("taken") << "taken.txt"
                           << "taken (2).txt";
    QTest::newRow("a link takes the name too") << "link"
                                               << "link (1)";
}

void TestXmodemReceive::namesComeFromTheSenderSafely()
{
    QFETCH(QString, offered);
    QFETCH(QString, kept);
    QTemporaryDir folder;
    for (const QString name : {"taken.txt", "taken (1).txt"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(folder.filePath("nowhere"), folder.filePath("link")));
    QCOMPARE(XmodemReceiver::fileNameFor(offered, folder.path()), kept);
}

// Cancelling here stops the sender on the board too; what came is kept
// and said so.
void TestXmodemReceive::cancelTellsTheSender()
{
    source("big.bin", patternBytes(2 << 20, 4));
    XmodemReceiver receiver(device.get());
    QSignalSpy finished(&receiver, &XmodemReceiver::finished);
    connect(&receiver, &XmodemReceiver::progress, this, [&](qint64 received) {
        if (received >= (32 << 10) && receiver.isRunning())
            receiver.cancel();
    });
    Sender sender;
    sender.start("sb", pty->slavePath, out.path(), {"big.bin"});
    receiver.start(XmodemReceiver::Protocol::Ymodem, in.path());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QString reason = finished.at(0).at(1).toString();
    QVERIFY2(reason.startsWith("The transfer was cancelled. What came of ")
                 && reason.endsWith(" bytes) is kept."),
             qPrintable(reason));
    QTRY_COMPARE_WITH_TIMEOUT(sender.process.state(), QProcess::NotRunning, 20000);
    QVERIFY(sender.process.exitCode() != 0);
    QVERIFY(QFileInfo(in.filePath("big.bin")).size() >= (32 << 10));
}

void TestXmodemReceive::noSender()
{
    XmodemReceiver receiver(device.get());
    QTemporaryDir folder;
    receiver.setTimeouts(1000, 200, 1000);
    QSignalSpy finished(&receiver, &XmodemReceiver::finished);
    // The board's side, to see what the receiver asked.
    const int board = ::open(QFile::encodeName(pty->slavePath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    QVERIFY(board >= 0);
    receiver.start(XmodemReceiver::Protocol::Ymodem, folder.path());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString("The sender did not start within 1 second(s)."));
    // It asked a few times meanwhile, then said it gives up.
    QTest::qWait(50);
    char buffer[256];
    const ssize_t n = ::read(board, buffer, sizeof buffer);
    ::close(board);
    const QByteArray asked(buffer, n > 0 ? qsizetype(n) : 0);
    QVERIFY2(asked.count('C') >= 3 && asked.endsWith(QByteArray(2, Xmodem::Can)),
             asked.toHex(' ').constData());
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!PtyPair::available()) {
        qWarning("no pseudo-terminal can be opened here");
        return 77;
    }
    TestXmodemReceive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmodemreceive.moc"
