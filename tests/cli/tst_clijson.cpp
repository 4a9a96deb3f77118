// With --json, standard output is JSON Lines and nothing else, for every
// command and every outcome in the table of exit codes: read strictly,
// line by line, each run starts with the tool and the schema and ends with
// the run's "finished" event, whose code is the process's exit code.
#include "tests/cli/clirun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QtTest>

class TestCliJson : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir images;
    QTemporaryDir store;

    // The events of `out`, checked against the schema's rules for a run
    // that exited with `code`.
    QList<QJsonObject> checkedEvents(const CliResult &run, int code)
    {
        QString why;
        const QList<QJsonObject> events = jsonLines(run.out, &why);
        if (events.isEmpty()) {
            QTest::qFail(qPrintable(why + "\nstderr: " + run.err), __FILE__, __LINE__);
            return {};
        }
        const QJsonObject &first = events.constFirst();
        const QJsonObject &last = events.constLast();
        const auto fail = [&](const QString &what, const QJsonObject &event) {
            QTest::qFail(qPrintable(what + ": " + QJsonDocument(event).toJson(QJsonDocument::Compact)),
                         __FILE__, __LINE__);
            return QList<QJsonObject>();
        };
        if (first.value("event") != "start" || first.value("schema") != 1
            || first.value("tool") != "tessalink-cli"
            || first.value("version").toString() != QStringLiteral(TESSALINK_VERSION))
            return fail("the first event is not the start", first);
        if (last.value("event") != "finished" || last.value("scope") != "run" || last.value("code") != code
            || last.value("ok") != (code == 0) || !last.value("outcome").isString()
            || !last.value("reason").isString())
            return fail(QStringLiteral("the last event is not the run's end with code %1").arg(code), last);
        QStringList boardsEnded;
        for (const QJsonObject &event : events) {
            const QString name = event.value("event").toString();
            if (name.isEmpty() || !event.value("time").toString().endsWith('Z'))
                return fail("an event without a name or a time", event);
            // A message may come before any board is found (none is there).
            const bool aboutABoard = name != "start" && name != "count" && name != "help" && name != "log"
                                     && !(name == "finished" && event.value("scope") == "run")
                                     && !(name == "plan" && event.value("boardIndependent").toBool());
            if (aboutABoard && !event.value("port").toString().startsWith("usb:"))
                return fail("an event about a board without its port", event);
            if (name == "finished" && event.value("scope") == "board")
                boardsEnded << event.value("port").toString();
            if (name == "log"
                && !QStringList{"info", "warning", "error", "success"}.contains(
                    event.value("kind").toString()))
                return fail("a log line of no known kind", event);
            if ((name == "step" || name == "progress")
                && (event.value("key").toString().isEmpty() || event.value("label").toString().isEmpty()))
                return fail("a step without its key and label", event);
        }
        // Once a board is identified, every event about it names its CPU,
        // also after it left (a boot, a board lost mid-run).
        QMap<QString, QJsonValue> cpus;
        for (const QJsonObject &event : events) {
            const QString port = event.value("port").toString();
            if (event.value("event") == "board" && event.value("state") == "ready")
                cpus.insert(port, event.value("cpu"));
            else if (cpus.contains(port) && event.value("cpu") != cpus.value(port))
                return fail("an event about an identified board without its CPU", event);
        }
        // Every board heard of ends, once, with its last event.
        QSet<QString> ended;
        for (const QJsonObject &event : events) {
            const QString port = event.value("port").toString();
            if (!port.isEmpty() && (boardsEnded.count(port) != 1 || ended.contains(port)))
                return fail("a board without exactly one end, or heard of after it", event);
            if (event.value("event") == "finished" && !port.isEmpty())
                ended.insert(port);
        }
        return events;
    }

    static QStringList eventNames(const QList<QJsonObject> &events)
    {
        QStringList names;
        for (const QJsonObject &event : events)
            names << event.value("event").toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(cliPath()), qPrintable(cliPath()));
        writeLinuxImages(images.path(), 9000);
        writeFile(images.filePath("bad/Corvidstone.ini"), "Linux-Kernel = zImage\n");
        writeFile(images.filePath("bad/zImage"), "kernel");
        writeFile(images.filePath("bad/zImage.sha256"), QByteArray(64, '0') + "\n");
    }

    void init()
    {
        QDir(store.path()).removeRecursively();
        QVERIFY(QDir().mkpath(store.path()));
    }

    // Every outcome of the table of exit codes, each from a command that meets it.
    void everyOutcome_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outcome");
        const QString dir = images.path();
        const QString bin = images.filePath("linux/zImage");
        const QString one = boardSetting("4412", "16G");
        const QStringList flash{"flash", "--images", dir, "--system", "linux"};
        QTest::newRow("list") << QStringList{"list"} << one << 0 << "success";
        QTest::newRow("info") << QStringList{"info"} << one << 0 << "success";
        QTest::newRow("flash") << flash << one << 0 << "success";
        QTest::newRow("flash --all") << flash + QStringList{"--all"} << one + ";" + boardSetting("210") << 0
                                     << "success";
        QTest::newRow("run") << QStringList{"run", bin, "--address", "40008000"} << one << 0 << "success";
        QTest::newRow("install") << QStringList{"install", bin, "--address", "40008000"} << one << 0
                                 << "success";
        QTest::newRow("boot") << QStringList{"boot"} << one << 0 << "success";
        QTest::newRow("flash --dry-run, a board")
            << flash + QStringList{"--dry-run"} << one << 0 << "success";
        QTest::newRow("run --dry-run, no board")
            << QStringList{"run", bin, "--dry-run"} << noBoardSetting() << 0 << "success";
        QTest::newRow("help") << QStringList{"flash", "--help"} << QString() << 0 << "success";
        QTest::newRow("boot failed") << QStringList{"boot"} << boardSetting("210", "", ",lose=boot") << 1
                                     << "board-failed";
        QTest::newRow("board lost") << flash << boardSetting("210", "", ",lose=10") << 1 << "board-lost";
        QTest::newRow("board lost, --all")
            << flash + QStringList{"--all"} << one + ";" + boardSetting("210", "", ",lose=10") << 1
            << "board-lost";
        QTest::newRow("usage") << QStringList{"flash", "--images", dir, "--system", "beos"} << one << 2
                               << "usage";
        QTest::newRow("usage, unknown command") << QStringList{"erase"} << one << 2 << "usage";
        QTest::newRow("usage, on the board") << QStringList{"run", bin} << one << 2 << "usage";
        QTest::newRow("no board") << QStringList{"info", "--wait", "1"} << noBoardSetting() << 3
                                  << "no-board";
        QTest::newRow("no board, --all")
            << flash + QStringList{"--all", "--wait", "1"} << noBoardSetting() << 3 << "no-board";
        QTest::newRow("several boards")
            << QStringList{"info"} << one + ";" + boardSetting("210") << 3 << "several-boards";
        QTest::newRow("not answering")
            << QStringList{"info"} << boardSetting("210", "", ",silent") << 3 << "not-answering";
        QTest::newRow("denied") << QStringList{"info"} << boardSetting("210", "", ",denied") << 4
                                << "access-denied";
        QTest::newRow("denied, list")
            << QStringList{"list"} << one + ";" + boardSetting("210", "", ",denied") << 4 << "access-denied";
        QTest::newRow("in use") << QStringList{"boot"} << boardSetting("210", "", ",held") << 4 << "in-use";
        QTest::newRow("in use, --all")
            << QStringList{"boot", "--all"} << boardSetting("210", "", ",held") << 4 << "in-use";
        QTest::newRow("file problem") << QStringList{"flash", "--images", dir + "/linux", "--system", "linux"}
                                      << one << 5 << "file-problem";
        QTest::newRow("file problem, a sum")
            << QStringList{"flash", "--images", dir + "/bad", "--system", "linux"} << one << 5
            << "file-problem";
        QTest::newRow("file problem, dry run")
            << QStringList{"flash", "--images", dir + "/bad", "--system", "linux", "--dry-run"}
            << noBoardSetting() << 5 << "file-problem";
    }
    void everyOutcome()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, board);
        QFETCH(int, code);
        QFETCH(QString, outcome);
        const CliResult run = runCli(args + QStringList{"--json"}, boardEnvironment(board, store.path()));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        const QList<QJsonObject> events = checkedEvents(run, code);
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.constLast().value("outcome").toString(), outcome);
    }

    // A refusal for the board's CPU says which step; an interrupted run
    // ends its JSON with code 130 as well (see the factory tests).
    void refusedForTheCpu()
    {
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000, "Linux-RamDisk = u-boot.bin\r\n");
        const CliResult run = runCli({"flash", "--images", dir.path(), "--system", "linux", "--json"},
                                     boardEnvironment(QStringLiteral("none,busy=1,reset=0"), store.path()));
        QCOMPARE(run.code, 1);
        const QList<QJsonObject> events = checkedEvents(run, 1);
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.constLast().value("outcome").toString(), QStringLiteral("refused"));
        QCOMPARE(events.constLast().value("reason").toString(),
                 QStringLiteral("The board's CPU is not recognised: it cannot take \"Linux Ramdisk\"."));
    }

    // A flash tells its board, its steps by key and label, progress naming
    // its step, a warning as a warning, and each board's end.
    void flashEvents()
    {
        const CliResult run =
            runCli({"flash", "--images", images.path(), "--system", "linux", "--json", "--low-format"},
                   boardEnvironment(boardSetting("210", "", ",usb=full,format=0"), store.path()));
        QCOMPARE(run.code, 0);
        const QList<QJsonObject> events = checkedEvents(run, 0);
        QVERIFY(!events.isEmpty());
        QStringList steps;
        QStringList warnings;
        QSet<QString> progressKeys;
        for (const QJsonObject &event : events) {
            if (event.value("event") == "step")
                steps << event.value("key").toString() + "|" + event.value("label").toString();
            if (event.value("event") == "progress")
                progressKeys << event.value("key").toString();
            if (event.value("event") == "log" && event.value("kind") == "warning")
                warnings << event.value("text").toString();
            if (event.value("event") != "start" && event.value("scope") != "run")
                QCOMPARE(event.value("cpu").toString(), QStringLiteral("210"));
        }
        QCOMPARE(steps, (QStringList{"LowFormat|LowFormat", "Linux-BootLoader|Linux BootLoader",
                                     "Linux-Kernel|Linux Kernel", "Linux-CommandLine|Kernel CommandLine",
                                     "Linux-RootFs-InstallImage|Linux RootFs"}));
        QVERIFY(progressKeys.contains("Linux-RootFs-InstallImage"));
        QCOMPARE(warnings.size(), 2);
        QVERIFY(warnings.at(0).startsWith("Board connected at USB full speed"));
        QVERIFY(warnings.at(1).startsWith("The whole flash will be erased first"));
        const QJsonObject board = events.at(1);
        QCOMPARE(board.value("event").toString(), QStringLiteral("board"));
        QCOMPARE(board.value("usbSpeed").toString(), QStringLiteral("full"));
    }

    // Each board's port, CPU code and name, memory, storage, speed, serial
    // number and state: ready, denied, in use, not answering.
    void listStates()
    {
        const QString setting = boardSetting("4412", "16G", ",line=RAM: 1G,serial=BENCH-1") + ";"
                                + boardSetting("210", "", ",denied") + ";" + boardSetting("210", "", ",held")
                                + ";" + boardSetting("6410", "", ",silent");
        const CliResult run = runCli({"list", "--json"}, boardEnvironment(setting, store.path()));
        QCOMPARE(run.code, 4);
        const QList<QJsonObject> events = checkedEvents(run, 4);
        QVERIFY(!events.isEmpty());
        QMap<QString, QJsonObject> boards;
        for (const QJsonObject &event : events) {
            if (event.value("event") == "board")
                boards.insert(event.value("port").toString(), event);
        }
        QCOMPARE(boards.keys(), (QStringList{"usb:1-1", "usb:1-2", "usb:1-3", "usb:1-4"}));
        const QJsonObject ready = boards.value("usb:1-1");
        QCOMPARE(ready.value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(ready.value("cpu").toString(), QStringLiteral("4412"));
        QCOMPARE(ready.value("cpuName").toString(), QStringLiteral("Exynos4412 (4412)"));
        QCOMPARE(ready.value("memory").toString(), QStringLiteral("1G"));
        QCOMPARE(ready.value("storage").toString(), QStringLiteral("16G"));
        QCOMPARE(ready.value("usbSpeed").toString(), QStringLiteral("high"));
        QCOMPARE(ready.value("serial").toString(), QStringLiteral("BENCH-1"));
        QCOMPARE(boards.value("usb:1-2").value("state").toString(), QStringLiteral("denied"));
        QCOMPARE(boards.value("usb:1-3").value("state").toString(), QStringLiteral("in-use"));
        QCOMPARE(boards.value("usb:1-4").value("state").toString(), QStringLiteral("not-answering"));
        for (const QJsonObject &board : boards)
            QVERIFY2(board.contains("memory") && board.contains("serial") && board.contains("cpu"),
                     qPrintable(QJsonDocument(board).toJson()));

        const CliResult plain = runCli({"list"}, boardEnvironment(setting, store.path()));
        QCOMPARE(plain.code, 4);
        QCOMPARE(plain.out,
                 QStringLiteral("usb:1-1\tBoard connected ( Exynos4412 (4412) / 16G / 1G )\n"
                                "usb:1-2\tAccess was denied: run 'tessalink-cli udev' for the steps\n"
                                "usb:1-3\tIn use by another program\n"
                                "usb:1-4\tNot answering: the board does not answer its greeting\n"));
    }

    // A dry run's plan: its steps by key, with the sum of a file a sum file
    // lists, which it checked.
    void planEvent()
    {
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        const QByteArray sum = QCryptographicHash::hash(patternBytes(70000, 2), QCryptographicHash::Sha256).toHex();
        writeFile(dir.filePath("linux/zImage.sha256"), sum + "\n");
        const CliResult run = runCli({"flash", "--images", dir.path(), "--system", "linux", "--dry-run", "--json",
                                      "--skip", "Linux-BootLoader,Linux-CommandLine"},
                                     boardEnvironment(noBoardSetting(), store.path()));
        QCOMPARE(run.code, 0);
        const QList<QJsonObject> events = checkedEvents(run, 0);
        QCOMPARE(eventNames(events), (QStringList{"start", "plan", "finished"}));
        const QJsonObject plan = events.at(1);
        QVERIFY(plan.value("boardIndependent").toBool());
        const QJsonArray steps = plan.value("steps").toArray();
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).toObject().value("key").toString(), QStringLiteral("Linux-Kernel"));
        QCOMPARE(steps.at(0).toObject().value("sha256").toString(), QString::fromLatin1(sum));
        QCOMPARE(steps.at(1).toObject().value("key").toString(), QStringLiteral("Linux-RootFs-InstallImage"));
        QVERIFY(!steps.at(1).toObject().contains("sha256"));
        QVERIFY(run.err.contains("board-independent"));
    }
};

QTEST_GUILESS_MAIN(TestCliJson)
#include "tst_clijson.moc"
