// The simulated board's debug UART as a terminal shows it: what the shell
// writes is fed to a terminal screen and read back as text, so a line
// editor that redraws wrongly shows as the wrong line.
#include "serialterm/terminalscreen.h"
#include "sim/uartshell.h"
#include "tests/support/patternbytes.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

class TestUartShell : public QObject
{
    Q_OBJECT
private slots:
    void bootsToALoginPrompt();
    void editsTheLine_data();
    void editsTheLine();
    void ignoresKeysBeforeTheBoot();
};

namespace {
UartShell::Facts facts()
{
    UartShell::Facts f;
    f.cpu = QStringLiteral("S5PV210 (210)");
    f.kernelSize = 4096;
    f.kernelSha256 = "ab12";
    f.commandLine = QStringLiteral("console=ttySAC0 root=/dev/mmcblk0p2");
    return f;
}

// The shell booted and logged in, on a screen of 80 columns.
struct Session {
    Session()
    {
        screen.feed(shell.powerUp());
        for (const QByteArray &line : shell.boot(facts()))
            screen.feed(line);
        screen.feed(shell.feed("root\r"));
    }
    QString lastLine() const { return screen.lineText(screen.scrollbackCount() + screen.cursor().y()); }
    UartShell shell;
    TerminalScreen screen{24, 80};
};
}

void TestUartShell::bootsToALoginPrompt()
{
    QTemporaryDir store;
    const QByteArray kernel = patternBytes(10000, 3);
    QFile kern(store.filePath("kern"));
    QVERIFY(kern.open(QIODevice::WriteOnly));
    kern.write(kernel);
    kern.close();
    QFile cmdl(store.filePath("cmdl"));
    QVERIFY(cmdl.open(QIODevice::WriteOnly));
    // What the host sent, with its control characters left out.
    cmdl.write(QByteArray("console=ttySAC0\x1b]0;x\x07 quiet\n", 27) + '\0');
    cmdl.close();
    const UartShell::Facts read = UartShell::Facts::fromStore(store.path(), "S5PV210 (210)");
    QCOMPARE(read.kernelSize, qint64(10000));
    QCOMPARE(read.kernelSha256, QCryptographicHash::hash(kernel, QCryptographicHash::Sha256).toHex());
    QCOMPARE(read.commandLine, QStringLiteral("console=ttySAC0]0;x quiet"));
    QCOMPARE(UartShell::Facts::fromStore(QDir(store.path()).filePath("empty"), "x").kernelSize, qint64(-1));

    UartShell shell;
    // Wide enough for the hash's line.
    TerminalScreen screen(24, 120);
    screen.feed(shell.powerUp());
    QVERIFY(screen.text().trimmed().startsWith("Hyperload v2.1 (Corvidstone development board)"));
    for (const QByteArray &line : shell.boot(read))
        screen.feed(line);
    const QString text = screen.text();
    QVERIFY2(text.contains("Kernel: 10000 bytes, SHA-256 " + read.kernelSha256), qPrintable(text));
    QVERIFY(text.contains("Command line: console=ttySAC0]0;x quiet"));
    QVERIFY(text.endsWith("corvidstone login:"));
    QVERIFY(!shell.loggedIn());
    screen.feed(shell.feed("root\r\n"));
    QVERIFY(shell.loggedIn());
    QCOMPARE(screen.lineText(screen.scrollbackCount() + screen.cursor().y()), QStringLiteral("root@corvidstone:~#"));
}

void TestUartShell::editsTheLine_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("line");
    const QString prompt = QStringLiteral("root@corvidstone:~# ");
    QTest::newRow("typed") << QByteArray("echo hello world") << prompt + "echo hello world";
    QTest::newRow("Home, then X") << QByteArray("echo hello world\x1b[HX") << prompt + "Xecho hello world";
    QTest::newRow("Ctrl+A, then X") << QByteArray("echo hi\x01X") << prompt + "Xecho hi";
    QTest::newRow("left twice, insert") << QByteArray("helo\x1b[D\x1b[Dl") << prompt + "hello";
    QTest::newRow("backspace in the middle") << QByteArray("helllo\x1b[D\x1b[D\x7f") << prompt + "hello";
    QTest::newRow("Delete in the middle") << QByteArray("helxlo\x1b[D\x1b[D\x1b[D\x1b[3~") << prompt + "hello";
    QTest::newRow("End, then more") << QByteArray("ab\x1b[H\x1b[Fc") << prompt + "abc";
    QTest::newRow("Ctrl+U") << QByteArray("rm -rf /\x15ls") << prompt + "ls";
    QTest::newRow("UTF-8") << QByteArray("echo \xe6\xb8\xa9\xe5\xba\xa6") << prompt + "echo 温度";
    QTest::newRow("Enter runs it") << QByteArray("echo hello\r") << prompt;
    QTest::newRow("history") << QByteArray("echo one\recho two\r\x1b[A\x1b[A") << prompt + "echo one";
    QTest::newRow("Ctrl+C") << QByteArray("sleep 9\x03") << prompt;
}

void TestUartShell::editsTheLine()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, line);
    Session session;
    session.screen.feed(session.shell.feed(typed));
    QCOMPARE(session.lastLine(), line.trimmed());
}

void TestUartShell::ignoresKeysBeforeTheBoot()
{
    UartShell shell;
    shell.powerUp();
    QCOMPARE(shell.feed("root\r"), QByteArray());
    Session session;
    session.screen.feed(session.shell.feed("uname -a\rnope\r"));
    const QString text = session.screen.text();
    QVERIFY(text.contains("Linux corvidstone 3.0.8-sim #1 SMP PREEMPT armv7l GNU/Linux"));
    QVERIFY(text.contains("-sh: nope: not found"));
}

QTEST_APPLESS_MAIN(TestUartShell)
#include "tst_uartshell.moc"
