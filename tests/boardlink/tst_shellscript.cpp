// The simulated board's shell language: words, quotes and variables as a
// POSIX shell makes them, functions and "sh -c", and the lines a board
// farm's shell driver types to run a command and read its exit status.

#include "sim/shellscript.h"
#include "sim/uartshell.h"

#include <QTest>

class TestShellScript : public QObject
{
    Q_OBJECT
private slots:
    void makesWordsAsAShellDoes_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<int>("status");
        // The board's command prints its words between '|'.
        QTest::newRow("plain words") << QStringList{"say  one   two"} << QByteArray("|say|one|two|") << 0;
        QTest::newRow("quotes side by side")
            << QStringList{"say 'ab''cd' \"e f\"g"} << QByteArray("|say|abcd|e fg|") << 0;
        QTest::newRow("escapes") << QStringList{"say a\\ b \"\\$x \\\"q\\\"\" '\\n'"}
                                 << QByteArray("|say|a b|$x \"q\"|\\n|") << 0;
        QTest::newRow("a variable") << QStringList{"X=1; say $X ${X}2 '$X' \"[$X]\""}
                                    << QByteArray("|say|1|12|$X|[1]|") << 0;
        QTest::newRow("an empty variable is no word")
            << QStringList{"say $NONE end"} << QByteArray("|say|end|") << 0;
        QTest::newRow("for one command only")
            << QStringList{"X=1 say $X", "say [$X]"} << QByteArray("|say||say|[]|") << 0;
        QTest::newRow("the last status")
            << QStringList{"say fail; say $?; say $?"} << QByteArray("|say|fail||say|3||say|0|") << 0;
        QTest::newRow("sh -c") << QStringList{"sh -c 'say in; say fail'; say $?"}
                               << QByteArray("|say|in||say|fail||say|3|") << 0;
        QTest::newRow("a function with its arguments")
            << QStringList{"f() { say \"$1\" \"$@\" $#; }", "f 'a b' c"} << QByteArray("|say|a b|a b|c|2|")
            << 0;
        QTest::newRow("\"$@\" with nothing")
            << QStringList{"f() { say x\"$@\"y; say \"$@\"; }", "f"} << QByteArray("|say|xy||say|") << 0;
        QTest::newRow("true and false") << QStringList{"false"} << QByteArray() << 1;
        QTest::newRow("a function calling itself")
            << QStringList{"f() { f; }", "f"} << QByteArray("-sh: too deeply nested\r\n") << 2;
    }
    void makesWordsAsAShellDoes()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, printed);
        QFETCH(int, status);
        ShellScript script([](const QStringList &words, int &result) {
            result = words.contains("fail") ? 3 : 0;
            return ("|" + words.join('|') + "|").toUtf8();
        });
        QByteArray out;
        for (const QString &line : lines)
            out += script.run(line);
        QCOMPARE(out, printed);
        QCOMPARE(script.lastStatus(), status);
    }

    // What labgrid's shell driver types once logged in, and then for each
    // command: the output between two markers and the exit status after the
    // second, with the markers split by quotes so the echo of the line
    // cannot match.
    void runsAFarmsShellDriver()
    {
        UartShell shell;
        shell.powerUp();
        UartShell::Facts facts;
        facts.cpu = "S5PV210 (210)";
        facts.commandLine = "console=ttySAC0";
        shell.boot(facts);
        shell.feed("root\r");
        const auto typed = [&shell](const QByteArray &line) {
            const QByteArray out = shell.feed(line + "\n");
            return out.mid(out.indexOf("\r\n") + 2); // past the echo of the line
        };
        QCOMPARE(typed("echo 'AbCd''EfGh'"), QByteArray("AbCdEfGh\r\n") + UartShell::prompt);
        QCOMPARE(typed("run() { echo -n \"$MARKER\"; sh -c \"$@\"; echo \"$MARKER $?\"; }"),
                 QByteArray(UartShell::prompt));
        QCOMPARE(typed("MARKER='AbCd''EfGh' run 'cat /proc/cmdline'"),
                 "AbCdEfGhconsole=ttySAC0\r\nAbCdEfGh 0\r\n" + QByteArray(UartShell::prompt));
        QCOMPARE(typed("MARKER='AbCd''EfGh' run 'dmesg -n 1'"),
                 "AbCdEfGhAbCdEfGh 0\r\n" + QByteArray(UartShell::prompt));
        QCOMPARE(typed("MARKER='AbCd''EfGh' run 'nope'"),
                 "AbCdEfGh-sh: nope: not found\r\nAbCdEfGh 127\r\n" + QByteArray(UartShell::prompt));
    }
};

QTEST_GUILESS_MAIN(TestShellScript)
#include "tst_shellscript.moc"
