// The command line on a production bench: boards chosen by serial number,
// waited for by count, flashed as they arrive; its logs; progress a CI log
// shows; and how it ends when it is told to stop or no one reads it.
#include "tests/cli/clirun.h"
#include "tests/support/ptypair.h"

#include <QDate>
#include <QElapsedTimer>
#include <QtTest>

class TestCliFactory : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir images;
    QTemporaryDir store;

    QProcessEnvironment env(const QString &setting) const { return boardEnvironment(setting, store.path()); }
    QStringList flash() const { return {"flash", "--images", images.path(), "--system", "linux"}; }
    QString storeOf(const QString &port) const { return store.filePath(QString(port).replace(':', '_')); }

    // Reads the process's stdout until `until` holds, within `ms`.
    static bool readUntil(QProcess &process, QByteArray &out, const std::function<bool()> &until,
                          int ms = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return until();
            },
            ms);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(cliPath()), qPrintable(cliPath()));
        writeLinuxImages(images.path(), 9000);
    }

    void init()
    {
        QDir(store.path()).removeRecursively();
        QVERIFY(QDir().mkpath(store.path()));
    }

    // serial:TEXT picks the board that reports that USB serial number.
    void deviceBySerialNumber_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // on stdout, or stderr when it failed
        QTest::newRow("the second board") << "serial:BENCH-2" << 0 << "CPU: Exynos4412 (4412)";
        QTest::newRow("no such board")
            << "serial:BENCH-9" << 3
            << "No board with the serial number \"BENCH-9\"; boards present: usb:1-1, usb:1-2.";
        QTest::newRow("two boards alike")
            << "serial:SIM6410" << 3 << "Several boards report the serial number \"SIM6410\"";
    }
    void deviceBySerialNumber()
    {
        QFETCH(QString, device);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QString setting = device.endsWith("SIM6410")
                                    ? boardSetting("6410") + ";" + boardSetting("6410")
                                    : boardSetting("210", "", ",serial=BENCH-1") + ";"
                                          + boardSetting("4412", "8G", ",serial=BENCH-2");
        const CliResult run = runCli({"info", "--device", device, "--wait", "1"}, env(setting));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QVERIFY2((code == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
    }

    // --all --count waits for that many boards before anything is sent.
    void countWaitsForBoards_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("flashed");
        QTest::newRow("both, one late")
            << QStringList{"--wait", "20", "--count", "2"} << 0 << QStringList{"usb:1-1", "usb:1-2"};
        QTest::newRow("fewer than asked") << QStringList{"--wait", "1", "--count", "3"} << 3 << QStringList();
    }
    void countWaitsForBoards()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, flashed);
        const CliResult run =
            runCli(flash() + QStringList{"--all"} + args,
                   env(boardSetting("210") + ";" + boardSetting("4412", "", ",arrive=1500")));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        for (const QString port : {"usb:1-1", "usb:1-2"})
            QCOMPARE(operationTags(storeOf(port)).contains("kern"), flashed.contains(port));
        if (code != 0)
            QVERIFY2(run.err.contains("Only 1 of the 3 boards asked for appeared within 1 s (usb:1-1)"),
                     qPrintable(run.err));
    }

    // A factory loop: each board once per arrival, a line and a count for
    // each, until a signal; the code is the most severe seen.
    void watchFlashesEachArrival_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("lines") << false;
        QTest::newRow("json") << true;
    }
    void watchFlashesEachArrival()
    {
        QFETCH(bool, json);
        // usb:1-1 is there from the start and is plugged in again after 6 s;
        // usb:1-2 arrives after 1 s and is lost at its kernel.
        const QString setting = boardSetting("210", "", ",replug=6000") + ";"
                                + boardSetting("4412", "", ",arrive=1000,lose=kern");
        QProcess process;
        startCli(process,
                 flash() + QStringList{"--all", "--watch"} + (json ? QStringList{"--json"} : QStringList()),
                 env(setting));
        QByteArray out;
        const auto results = [&] { return out.count(json ? "\"event\":\"count\"" : " boards: "); };
        QVERIFY2(readUntil(process, out, [&] { return results() >= 3; }), out.constData());
        // Nothing more comes while no board arrives.
        QTest::qWait(1500);
        out += process.readAllStandardOutput();
        QCOMPARE(results(), 3);
        QVERIFY(signalCli(process, SIGINT));
        QVERIFY(process.waitForFinished(10000));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitCode(), 1);
        if (json) {
            QString why;
            const QList<QJsonObject> events = jsonLines(QString::fromUtf8(out), &why);
            QVERIFY2(!events.isEmpty(), qPrintable(why));
            QStringList ends;
            for (const QJsonObject &event : events) {
                if (event.value("event") == "finished" && event.value("scope") == "board")
                    ends << event.value("port").toString() + " " + event.value("outcome").toString();
            }
            ends.sort();
            QCOMPARE(ends, (QStringList{"usb:1-1 success", "usb:1-1 success", "usb:1-2 board-lost"}));
            QCOMPARE(events.constLast().value("code").toInt(), 1);
            QCOMPARE(events.at(events.size() - 2).value("event").toString(), QStringLiteral("count"));
            QCOMPARE(events.at(events.size() - 2).value("boards").toInt(), 3);
        } else {
            QStringList lines;
            for (const QByteArray &line : out.split('\n')) {
                if (line.startsWith("usb:1-") && line.contains('\t'))
                    lines << QString::fromUtf8(line);
            }
            lines.sort();
            QCOMPARE(lines, (QStringList{"usb:1-1\tok", "usb:1-1\tok",
                                         "usb:1-2\tfailed\tThe board was disconnected."}));
            QVERIFY2(out.contains("3 boards: 2 ok, 1 failed"), out.constData());
        }
        // Flashed once per arrival, and not again while it stayed.
        QCOMPARE(operationTags(storeOf("usb:1-1")).count("kern"), 2);
    }

    // Ctrl+C during a wait for a board gives 130, for every kind of wait.
    void interruptedWhileWaiting_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("info --wait") << QStringList{"info", "--wait", "60"};
        QTest::newRow("list --wait") << QStringList{"list", "--wait", "60"};
        QTest::newRow("flash --all --wait") << flash() + QStringList{"--all", "--wait", "60"};
        QTest::newRow("--device serial: --wait")
            << QStringList{"boot", "--device", "serial:X", "--wait", "60"};
    }
    void interruptedWhileWaiting()
    {
        QFETCH(QStringList, args);
        QProcess process;
        startCli(process, args + QStringList{"--json"}, env(noBoardSetting()));
        QByteArray out;
        QVERIFY(readUntil(process, out, [&] { return out.contains("\"event\":\"start\""); }));
        QTest::qWait(300);
        QVERIFY(signalCli(process, SIGINT));
        QVERIFY(process.waitForFinished(10000));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QString why;
        const QList<QJsonObject> events = jsonLines(QString::fromUtf8(out), &why);
        QVERIFY2(!events.isEmpty(), qPrintable(why));
        QCOMPARE(events.constLast().value("code").toInt(), 130);
        QCOMPARE(events.constLast().value("outcome").toString(), QStringLiteral("interrupted"));
    }

    // Whoever read the output went away: the run ends as interrupted and
    // lets the board go, instead of flashing on unheard.
    void closedOutputEndsTheRun()
    {
        QTemporaryDir big;
        writeLinuxImages(big.path(), 4 << 20);
        // The reader stops at the first progress event and goes away.
        QProcess process;
        process.setProcessEnvironment(env(boardSetting("210", "", ",delay=2000")));
        process.start(
            QStringLiteral("bash"),
            {"-c", "\"$0\" \"$@\" | grep -m 1 '\"event\":\"progress\"' > /dev/null; exit ${PIPESTATUS[0]}",
             cliPath(), "flash", "--images", big.path(), "--system", "linux", "--only",
             "Linux-RootFs-InstallImage", "--json"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains("Standard output was closed. Interrupted during step \"Linux RootFs\""),
                 qPrintable(err));
        QVERIFY(!QFile::exists(store.filePath("fsig"))
                || QFileInfo(store.filePath("fsig")).size() < (4 << 20));
    }

    // A reader gone before the board is ready (it took the first event
    // only, and the board comes half a second later): the run ends there,
    // and nothing of its work follows, not even the warning of a low format
    // that will never be sent. A stdout closed from the start (`>&-`) ends
    // the run before the board is touched.
    void closedOutputBeforeTheBoard_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::newRow("the reader took one line")
            << "\"$0\" \"$@\" | head -n 1 > /dev/null; exit ${PIPESTATUS[0]}";
        QTest::newRow("closed from the start") << "exec \"$0\" \"$@\" >&-";
    }
    void closedOutputBeforeTheBoard()
    {
        QFETCH(QString, shell);
        QProcess process;
        process.setProcessEnvironment(env(boardSetting("210", "", ",arrive=500")));
        process.start(QStringLiteral("bash"), {"-c", shell, cliPath(), "flash", "--images", images.path(),
                                               "--system", "linux", "--low-format", "--json"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains("Standard output was closed."), qPrintable(err));
        QVERIFY2(!err.contains("will be erased"), qPrintable(err));
        QCOMPARE(operationTags(store.path()), QStringList());
    }

    // Every event goes to --log FILE and to the session log the window
    // writes too, one line each, with the time and the port.
    void logsEveryEvent()
    {
        QTemporaryDir dir;
        const QString logFile = dir.filePath("bench.log");
        writeFile(logFile, "an earlier run\n");
        const CliResult run = runCli(flash() + QStringList{"--log", logFile, "--only", "Linux-Kernel"},
                                     env(boardSetting("210")));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QFile own(logFile);
        QVERIFY(own.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(own.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("an earlier run"));
        const QRegularExpression stamped(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
        for (const QString &line : lines.mid(1))
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(
            lines.filter(QRegularExpression("\\] usb:1-1: Flashing Linux Kernel \\(Step1/1\\) \\.\\.\\.$"))
                    .size()
                == 1,
            qPrintable(lines.join('\n')));
        QCOMPARE(
            lines.filter(QRegularExpression("\\] usb:1-1: All operations was completed successfully\\.$"))
                .size(),
            1);
        QVERIFY(lines.last().endsWith("] finished: exit code 0"));

        QFile session(
            QDir(cliStateHome())
                .filePath(
                    "tessalink/"
                    + QStringLiteral("tessalink-%1.log").arg(QDate::currentDate().toString("yyyy-MM-dd"))));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const QString sessionText = QString::fromUtf8(session.readAll());
        QVERIFY2(sessionText.contains("] tessalink-cli usb:1-1: Flashing Linux Kernel (Step1/1) ..."),
                 qPrintable(sessionText.right(2000)));

        const CliResult refused =
            runCli(flash() + QStringList{"--log", dir.path()}, env(boardSetting("210")));
        QCOMPARE(refused.code, 5);
        QVERIFY2(refused.err.contains("Cannot write the log file"), qPrintable(refused.err));
    }

    // In a CI log a long transfer shows a line at each tenth, at most every
    // five seconds: never minutes of silence, never a line per packet.
    void progressLinesForALog()
    {
        QTemporaryDir big;
        writeLinuxImages(big.path(), 8 << 20);
        QElapsedTimer clock;
        clock.start();
        const CliResult run = runCli(
            {"flash", "--images", big.path(), "--system", "linux", "--only", "Linux-RootFs-InstallImage"},
            env(boardSetting("210", "", ",delay=190")));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const qint64 took = clock.elapsed();
        const QStringList progress = run.out.split('\n').filter(QRegularExpression("^Linux RootFs \\d+% "));
        QVERIFY2(!progress.isEmpty() || took < 5000, qPrintable(run.out));
        QVERIFY2(progress.size() <= took / 5000 + 1, qPrintable(run.out));
        int last = 0;
        for (const QString &line : progress) {
            const int percent = line.section(' ', 2, 2).chopped(1).toInt();
            QVERIFY2(percent / 10 > last / 10, qPrintable(line));
            last = percent;
        }
    }

    // On a terminal with --all: one line per board, redrawn in place.
    void oneLinePerBoardOnATerminal()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        QProcess process;
        process.setStandardOutputFile(pty.slavePath);
        startCli(process, flash() + QStringList{"--all", "--only", "Linux-Kernel"},
                 env(boardSetting("210") + ";" + boardSetting("4412")));
        QByteArray shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shown += pty.readWaiting();
                return process.state() == QProcess::NotRunning;
            },
            30000));
        QCOMPARE(process.exitCode(), 0);
        shown += pty.readFor(100);
        QVERIFY2(shown.contains("\033[2A\r\033[J"), shown.constData());
        QVERIFY2(shown.contains("usb:1-1  done\033[K\nusb:1-2  done\033[K\n")
                     || shown.contains("usb:1-1  done\033[K\r\nusb:1-2  done\033[K\r\n"),
                 shown.constData());
        QVERIFY(shown.contains("usb:1-1\tok"));
        QVERIFY(shown.contains("usb:1-2\tok"));
    }
};

QTEST_GUILESS_MAIN(TestCliFactory)
#include "tst_clifactory.moc"
