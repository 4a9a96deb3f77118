// Plain output on request: with --plain, or under TERM=dumb, a run whose
// stdout is a terminal (as a board-farm engine's pseudo-terminal is) writes
// whole lines only, with no cursor movement, erasing or redraw; without
// either it redraws its progress line in place; --json stays JSON Lines.

#include "tests/cli/clirun.h"
#include "tests/support/ptypair.h"

#include <QProcess>

class TestCliPlain : public QObject
{
    Q_OBJECT
private slots:
    void plainUnderAPseudoTerminal_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("as on a terminal") << QStringList() << "xterm" << true;
        QTest::newRow("--plain") << QStringList{"--plain"} << "xterm" << false;
        QTest::newRow("--plain after the command") << QStringList{"--plain"} << "" << false;
        QTest::newRow("TERM=dumb") << QStringList() << "dumb" << false;
        QTest::newRow("--json and --plain") << QStringList{"--json", "--plain"} << "xterm" << false;
    }
    void plainUnderAPseudoTerminal()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, term);
        QFETCH(bool, redrawn);
        QTemporaryDir images;
        writeLinuxImages(images.path(), 600000);
        QTemporaryDir store;
        QProcessEnvironment env = boardEnvironment(boardSetting("210"), store.path());
        env.insert("TERM", term);
        PtyPair pty;
        QVERIFY(pty.isOpen());
        QProcess process;
        process.setStandardOutputFile(pty.slavePath);
        const QStringList args =
            QTest::currentDataTag() == QByteArray("--plain after the command")
                ? QStringList{"flash", "--images", images.path(), "--system", "linux"} + extra
                : extra + QStringList{"flash", "--images", images.path(), "--system", "linux"};
        startCli(process, args, env);
        QByteArray shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shown += pty.readWaiting();
                return process.state() == QProcess::NotRunning;
            },
            30000));
        shown += pty.readFor(100);
        QVERIFY2(process.exitCode() == 0, shown.constData());
        QVERIFY2(shown.contains("Flashing Linux RootFs"), shown.constData());
        QVERIFY2(shown.contains("All operations was completed successfully."), shown.constData());
        QCOMPARE(shown.contains('\x1b'), redrawn);
        if (redrawn)
            return;
        // Each line whole: no carriage return but the terminal's own before
        // each line end.
        const QString lines = QString::fromUtf8(shown.replace("\r\n", "\n"));
        QVERIFY2(!lines.contains('\r'), qPrintable(lines));
        if (!extra.contains("--json"))
            return;
        QString why;
        const QList<QJsonObject> events = jsonLines(lines, &why);
        QVERIFY2(!events.isEmpty(), qPrintable(why));
        QCOMPARE(events.last().value("code").toInt(-1), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliPlain)
#include "tst_cliplain.moc"
