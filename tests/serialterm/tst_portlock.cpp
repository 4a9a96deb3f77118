// A port another program uses is not opened, against the real programs:
// Debian's picocom and tio (which flock() the port), flock(1), and the UUCP
// lock file minicom writes. The terminal names the holder, leaves its bytes
// alone and its lock file as it was; and while the terminal has a port,
// those programs cannot take it.
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include "serialterm/portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>
#include <memory>

enum class Holder { Picocom, Tio, Flock, LockFile };
Q_DECLARE_METATYPE(Holder)

namespace {
// A program on the port, with a pseudo-terminal of its own as its console.
struct Peer {
    Peer() { console.readWaiting(); }
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    void start(const QString &program, const QStringList &args)
    {
        process.setStandardInputFile(console.slavePath);
        process.setStandardOutputFile(console.slavePath);
        process.setStandardErrorFile(console.slavePath);
        process.start(QStandardPaths::findExecutable(program), args);
    }
    PtyPair console;
    QProcess process;
};

QString lockFileOf(const QString &device)
{
    return QStringLiteral("/run/lock/LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
}
}

class TestPortLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void leavesAHeldPortAlone_data();
    void leavesAHeldPortAlone();
    void removesAStaleLockFile();
    void keepsOthersOffItsPort_data();
    void keepsOthersOffItsPort();

private:
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestPortLock::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
}

void TestPortLock::cleanup()
{
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    pty.reset();
}

void TestPortLock::leavesAHeldPortAlone_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QString>("program");
    QTest::newRow("picocom") << Holder::Picocom << "picocom";
    QTest::newRow("tio") << Holder::Tio << "tio";
    QTest::newRow("flock(1)") << Holder::Flock << "flock";
    // minicom writes "     PID minicom USER"; an older lock is one Qt's
    // own lock handling would take as stale and write over.
    QTest::newRow("lock file") << Holder::LockFile << "sleep";
}

void TestPortLock::leavesAHeldPortAlone()
{
    QFETCH(Holder, holder);
    QFETCH(QString, program);
    const QString device = pty->slavePath;
    Peer peer;
    QString lockFile;
    QString removeLock;
    const auto guard = qScopeGuard([&] {
        if (!removeLock.isEmpty())
            QFile::remove(removeLock);
    });
    QByteArray lockContent;
    switch (holder) {
    case Holder::Picocom:
        if (QStandardPaths::findExecutable("picocom").isEmpty())
            QSKIP("picocom is not installed");
        peer.start("picocom", {"-q", "--noreset", "-b", "115200", device});
        break;
    case Holder::Tio:
        if (QStandardPaths::findExecutable("tio").isEmpty())
            QSKIP("tio is not installed");
        peer.start("tio", {device});
        break;
    // -o: the lock stays with flock itself, not with the command it runs.
    case Holder::Flock: peer.start("flock", {"-o", device, "sleep", "30"}); break;
    case Holder::LockFile: {
        peer.start("sleep", {"30"});
        QVERIFY(peer.process.waitForStarted());
        lockFile = lockFileOf(device);
        QFile file(lockFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            QSKIP("the lock directory cannot be written here");
        removeLock = lockFile;
        lockContent =
            QByteArray::number(peer.process.processId()).rightJustified(10, ' ') + " minicom root\n";
        file.write(lockContent);
        file.close();
        const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        break;
    }
    }
    QVERIFY(peer.process.waitForStarted());
    const qint64 pid = peer.process.processId();
    QTRY_COMPARE_WITH_TIMEOUT(PortLock::holderOf(device).pid, pid, 5000);

    QVERIFY(!terminal->open(device));
    QCOMPARE(terminal->received().trimmed(),
             QStringLiteral("The port %1 cannot be opened: the port is busy; %2 (process %3) is using it.")
                 .arg(device, program)
                 .arg(pid));
    // What the board sends is the other program's.
    pty->write("for the other program\r\n");
    QTest::qWait(150);
    QVERIFY(!terminal->received().contains("for the other program"));
    if (holder == Holder::Picocom || holder == Holder::Tio) {
        QByteArray shown;
        QTRY_VERIFY((shown += peer.console.readWaiting()).contains("for the other program"));
    }
    if (!lockFile.isEmpty()) {
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), lockContent);
    }
}

// A lock file whose process is gone holds nothing: it is removed, as the
// other programs do, and the port opens.
void TestPortLock::removesAStaleLockFile()
{
    const QString lockFile = lockFileOf(pty->slavePath);
    QProcess gone;
    gone.start(QStandardPaths::findExecutable("sleep"), {"0.1"});
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QFile file(lockFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        QSKIP("the lock directory cannot be written here");
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockFile); });
    file.write(QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n");
    file.close();
    QVERIFY2(terminal->open(pty->slavePath), qPrintable(terminal->received()));
    // The lock file there now is the terminal's own.
    QVERIFY(!QFile(lockFile).open(QIODevice::ReadOnly) || PortLock::uucpHolder(pty->slavePath).pid == 0);
    terminal->click("openCloseButton");
    QVERIFY(!QFileInfo::exists(lockFile));
}

void TestPortLock::keepsOthersOffItsPort_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("picocom") << "picocom" << QStringList{"-q", "--noreset"};
    QTest::newRow("tio") << "tio" << QStringList();
}

void TestPortLock::keepsOthersOffItsPort()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP("not installed");
    QVERIFY(terminal->open(pty->slavePath));
    Peer peer;
    peer.start(program, args + QStringList{pty->slavePath});
    QTRY_COMPARE_WITH_TIMEOUT(peer.process.state(), QProcess::NotRunning, 10000);
    QVERIFY(peer.process.exitCode() != 0);
    // The board's bytes still reach the terminal, all of them.
    pty->write("still mine\r\n");
    QTRY_VERIFY(terminal->received().contains("still mine"));
}

PTY_TEST_MAIN(TestPortLock)
#include "tst_portlock.moc"
