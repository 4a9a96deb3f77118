// tessalink-cli console run as a CI job and a user run it, against the
// simulated board's debug UART: the board is booted through the program's
// board link, as "tessalink-cli boot" boots it, and the console waits for
// its login prompt, logs in and reads what the board holds; and flash, boot
// and console each in a process of its own on a board tessalink-simboard
// serves.
#include "sim/simulatedboard.h"
#include "tests/support/patternbytes.h"
#include "tests/support/polledlink.h"
#include "tests/support/ptypair.h"
#include "tests/support/simboardprocess.h"

#include "serialterm/serialport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString cliPath()
{
    return QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli"));
}

struct CliResult {
    int code = -1;
    QByteArray out;
    QString err;
};

CliResult runCli(const QStringList &args, const QProcessEnvironment &env, int waitMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(cliPath(), args);
    CliResult result;
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

CliResult runConsole(const QStringList &args, int waitMs = 30000)
{
    return runCli(QStringList{"console"} + args, QProcessEnvironment::systemEnvironment(), waitMs);
}

const QByteArray commandLine = "console=ttySAC0,115200 root=/dev/mmcblk0p2 rootwait";

} // namespace

class TestCliConsole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void waitsForTheLoginAfterBoot();
    void watchesTheBoardOtherProcessesFlashedAndBooted();
    void aSecondServerLeavesTheFirstAlone();
    void timesOutWithItsOwnCode();
    void saysWhyThePortCannotBeOpened();
    void refusesWrongArguments_data();
    void refusesWrongArguments();
    void isAnInteractiveTerminal();
    void sendsWhatTheEscapesName_data();
    void sendsWhatTheEscapesName();

private:
    void boot();

    QTemporaryDir store;
    QByteArray kernel;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<PolledLink> link;
};

void TestCliConsole::initTestCase()
{
    QVERIFY2(QFile::exists(cliPath()), qPrintable(cliPath()));
    if (!PtyPair::available())
        QSKIP("no pseudo-terminal can be opened here");
    kernel = patternBytes(6000, 5);
}

void TestCliConsole::init()
{
    // What the board holds after a flash: a kernel and its command line.
    QFile kern(store.filePath("kern"));
    QVERIFY(kern.open(QIODevice::WriteOnly));
    kern.write(kernel);
    kern.close();
    QFile cmdl(store.filePath("cmdl"));
    QVERIFY(cmdl.open(QIODevice::WriteOnly));
    cmdl.write(commandLine + '\0');
    cmdl.close();
    SimulatedBoard::Config config;
    QVERIFY(SimulatedBoard::parseSetting("210,uart,reset=200", config));
    config.storeDir = store.path();
    board = std::make_unique<SimulatedBoard>(config);
    QVERIFY(!board->uartPath().isEmpty());
}

void TestCliConsole::cleanup()
{
    link.reset();
    board.reset();
}

void TestCliConsole::boot()
{
    link = std::make_unique<PolledLink>(board.get());
    QSignalSpy finished(link.get(), &TUsbDevCommand::SendFinished);
    QTRY_VERIFY((link->poll(), link->IsConnected()));
    link->Boot();
    QTRY_VERIFY(!finished.isEmpty());
}

void TestCliConsole::waitsForTheLoginAfterBoot()
{
    boot();
    const CliResult run = runConsole({board->uartPath(), "--timeout", "10", "--expect", "login: *$", "--send",
                                      "root", "--expect", "# $", "--send", "cat /proc/cmdline", "--expect",
                                      "rootwait", "--send", "clear", "--expect", "# $"});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    const QByteArray hash = QCryptographicHash::hash(kernel, QCryptographicHash::Sha256).toHex();
    QVERIFY2(run.out.contains("Kernel: 6000 bytes, SHA-256 " + hash), run.out.constData());
    QVERIFY(run.out.contains("Command line: " + commandLine));
    QVERIFY(run.out.contains("root@corvidstone:~# cat /proc/cmdline\n" + commandLine + "\n"));
    // Printed for a log, the board's control characters come escaped.
    QVERIFY2(run.out.contains("clear\n\\e[H\\e[2Jroot@corvidstone:~# "), run.out.constData());
    QVERIFY(!run.out.contains('\x1b'));
    QVERIFY(!run.out.contains('\r'));
}

// Three processes, one board: what the first flashed is what the second
// boots and the third sees on the UART.
void TestCliConsole::watchesTheBoardOtherProcessesFlashedAndBooted()
{
    SimboardProcess served("210,reset=200");
    QVERIFY2(served.started(), qPrintable(served.errors()));
    const QString images = QStringLiteral(SAMPLE_IMAGES_DIR);
    CliResult run = runCli({"flash", "--images", images, "--system", "linux"}, served.environment());
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    run = runCli({"boot"}, served.environment());
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    run = runConsole({served.uart(), "--timeout", "10", "--expect", "login: *$", "--send", "root", "--expect",
                      "# $", "--send", "cat /proc/cmdline", "--expect", "init=/linuxrc"});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));

    QFile zImage(images + "/linux/zImage");
    QVERIFY(zImage.open(QIODevice::ReadOnly));
    const QByteArray kernel = zImage.readAll();
    QFile stored(served.store() + "/kern");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll() == kernel);
    const QByteArray hash = QCryptographicHash::hash(kernel, QCryptographicHash::Sha256).toHex();
    QVERIFY2(
        run.out.contains(QStringLiteral("Kernel: %1 bytes, SHA-256 ").arg(kernel.size()).toUtf8() + hash),
        run.out.constData());
    QVERIFY(run.out.contains("root@corvidstone:~# cat /proc/cmdline\n"
                             "root=/dev/mtdblock4 console=ttySAC0,115200 init=/linuxrc\n"));
    QCOMPARE(served.stop(), 0);
    // Stopped, it leaves no socket and no link behind.
    QVERIFY(!QFile::exists(served.socket()));
    QVERIFY(!QFileInfo(served.uart()).isSymLink());
}

// A second tessalink-simboard on a directory already served is refused,
// and leaves the first one's UART names where they were: a farm's console
// keeps its port.
void TestCliConsole::aSecondServerLeavesTheFirstAlone()
{
    SimboardProcess served("210");
    QVERIFY2(served.started(), qPrintable(served.errors()));
    const QString pty = QFileInfo(served.uart()).symLinkTarget();
    QVERIFY(!pty.isEmpty());
    QProcess second;
    second.start(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("tessalink-simboard"),
                 {"--dir", served.directory(), "4412"});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(second.readAllStandardError().contains("another server answers"), "");
    QCOMPARE(QFileInfo(served.uart()).symLinkTarget(), pty);
    QVERIFY(QFileInfo::exists(served.uart()));
    const CliResult listed = runCli({"list"}, served.environment());
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.contains("S5PV210"), qPrintable(listed.out));
}

void TestCliConsole::timesOutWithItsOwnCode()
{
    const CliResult run = runConsole({board->uartPath(), "--timeout", "0.5", "--expect", "login:"});
    QCOMPARE(run.code, 124);
    QVERIFY2(run.err.contains("no match for \"login:\" within 0.5 s"), qPrintable(run.err));
    // The power-up banner came; no boot followed.
    QVERIFY(run.out.contains("Hyperload v2.1"));
}

void TestCliConsole::saysWhyThePortCannotBeOpened()
{
    CliResult run = runConsole({QDir(store.path()).filePath("ttyNONE"), "--expect", "x"});
    QCOMPARE(run.code, 3);
    QVERIFY2(run.err.contains("cannot be opened: there is no such port."), qPrintable(run.err));

    SerialPort holder(board->uartPath(), SerialPort::Settings(), SerialPort::Polling);
    QVERIFY(holder.open());
    run = runConsole({board->uartPath(), "--expect", "x"});
    QCOMPARE(run.code, 4);
    QVERIFY2(run.err.contains(QStringLiteral("the port is busy; tst_cliconsole (process %1) is using it.")
                                  .arg(QCoreApplication::applicationPid())),
             qPrintable(run.err));
}

void TestCliConsole::refusesWrongArguments_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QStringList none;
    QTest::newRow("no port") << none << QStringList() << "console needs a port";
    QTest::newRow("two ports") << none << QStringList{"ttyA", "ttyB"} << "one too many";
    QTest::newRow("bad pattern") << none << QStringList{"ttyA", "--expect", "("}
                                 << "--expect needs a regular expression";
    QTest::newRow("bad time-out") << none << QStringList{"ttyA", "--timeout", "soon", "--expect", "x"}
                                  << "--timeout needs";
    QTest::newRow("bad speed") << none << QStringList{"ttyA", "--baud", "fast"} << "--baud needs";
    QTest::newRow("unknown option") << none << QStringList{"ttyA", "--json"} << "unknown option \"--json\"";
    QTest::newRow("no terminal, no steps") << none << QStringList{"ttyA"} << "console needs a terminal";
    // Before the command word a word is the console's as well: --json
    // would otherwise be dropped, and the board's output reach a reader of
    // JSON Lines.
    QTest::newRow("--json before the word")
        << QStringList{"--json"} << QStringList{"ttyA", "--expect", "x"} << "unknown option \"--json\"";
    QTest::newRow("a typo before the word")
        << QStringList{"--plain", "--bogus"} << QStringList{"ttyA", "--expect", "x"}
        << "unknown option \"--plain\"";
}

void TestCliConsole::refusesWrongArguments()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const CliResult run =
        runCli(before + QStringList{"console"} + args, QProcessEnvironment::systemEnvironment());
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QCOMPARE(run.out, QByteArray());
}

// On a terminal: keys go to the board as typed, the board's output comes
// back as it is (the terminal shows its colours) but for control strings
// that would retitle the user's terminal or make it answer; Ctrl+] quits.
void TestCliConsole::isAnInteractiveTerminal()
{
    PtyPair boardPort;
    PtyPair user;
    QProcess process;
    process.setStandardInputFile(user.slavePath);
    process.setStandardOutputFile(user.slavePath);
    process.start(cliPath(), {"console", boardPort.slavePath});
    QVERIFY(process.waitForStarted());
    QString said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += QString::fromLocal8Bit(process.readAllStandardError())).contains("Ctrl+] quits."),
        qPrintable(said + QString::number(process.state())), 10000);
    user.write("root\r\x03");
    QCOMPARE(boardPort.read(6), QByteArray("root\r\x03"));
    boardPort.write("\x1b[1mbold\x1b[0m \x1b]0;title\x07"
                    "after \x1bP+q\x1b\\end\r\n");
    QByteArray shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown += user.readWaiting()).contains("end\r\n"), 10000);
    QCOMPARE(shown, QByteArray("\x1b[1mbold\x1b[0m after end\r\n"));
    user.write("\x1d");
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(boardPort.readFor(100), QByteArray());
}

void TestCliConsole::sendsWhatTheEscapesName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("controls") << R"(a\tb\e[A\r\n\\\c)" << QByteArray("a\tb\x1b[A\r\n\\");
    QTest::newRow("bytes") << R"(\x03\x1B\xfF\c)" << QByteArray("\x03\x1b\xff");
    QTest::newRow("Enter added") << "reset" << QByteArray("reset\r");
    QTest::newRow("UTF-8") << "echo 温度" << QByteArray("echo \xe6\xb8\xa9\xe5\xba\xa6\r");
    // What is not two hexadecimal digits after \x is sent as typed, not
    // read as a number of some other form.
    QTest::newRow("no digits") << R"(\xZZ\c)" << QByteArray(R"(\xZZ)");
    QTest::newRow("one digit") << R"(\x4g\c)" << QByteArray(R"(\x4g)");
    QTest::newRow("sign") << R"(\x+1\x-1\c)" << QByteArray(R"(\x+1\x-1)");
    QTest::newRow("blank") << R"(\x 1\c)" << QByteArray(R"(\x 1)");
    QTest::newRow("at the end") << R"(\x4)" << QByteArray("\\x4\r");
}

void TestCliConsole::sendsWhatTheEscapesName()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    PtyPair boardPort;
    const CliResult run = runConsole({boardPort.slavePath, "--send", text});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(boardPort.readFor(200), sent);
}

QTEST_GUILESS_MAIN(TestCliConsole)
#include "tst_cliconsole.moc"
