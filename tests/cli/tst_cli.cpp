// The command-line program run as a user runs it, against the simulated
// board: its output, its exit codes and what the board stored.
#include "tests/cli/clirun.h"
#include "tests/flashing/viewfixture.h"
#include "tests/support/ptypair.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// How soon the program ends on a signal. A sanitizer's run time makes the
// end of a process several times slower than the program itself is.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const qint64 kExitBoundMs = 3000;
#else
const qint64 kExitBoundMs = 1000;
#endif
}

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // When a check fails here, Qt Test runs none of the test functions, so a missing program
        // gives one clear failure.
        QVERIFY2(QFile::exists(cliPath()), qPrintable(cliPath()));
        QVERIFY(images.isValid() && store.isValid());
        writeLinuxImages(images.path(), 9000);
    }

    void init()
    {
        // Qt Test calls this before every data row as well, so stored files from one run cannot
        // pass for those of the next.
        QDir(store.path()).removeRecursively();
        QVERIFY(QDir().mkpath(store.path()));
    }

    // The command line flashes what the view flashes from the same
    // directory on the same board, byte for byte and in the same order.
    void flashMatchesView_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("emmc");
        QTest::newRow("android 4412 16G") << int(AndroidView) << "android" << "4412" << "16G";
        QTest::newRow("android 210") << int(AndroidView) << "android" << "210" << "";
        QTest::newRow("linux 210") << int(LinuxView) << "linux" << "210" << "";
        QTest::newRow("linux 4412") << int(LinuxView) << "linux" << "4412" << "";
        QTest::newRow("wince 210") << int(WinCEView) << "wince" << "210" << "";
        QTest::newRow("ubuntu 4412") << int(UbuntuView) << "ubuntu" << "4412" << "";
    }
    void flashMatchesView()
    {
        QFETCH(int, kind);
        QFETCH(QString, system);
        QFETCH(QString, cpu);
        QFETCH(QString, emmc);
        std::map<QString, QByteArray> byView;
        QString imagesDir;
        {
            // The fixture lives only in this block. It is gone before the command line runs, so
            // whatever is needed later has to be copied out of it first.
            ViewFixture f(cpu, emmc);
            TConfigView *view = f.view(kind);
            view->show();
            QVERIFY(f.pickImagesDirectory(view));
            QVERIFY(f.attach());
            QVERIFY(f.runToEnd(view));
            // A run that ends can still have shown a message box; any message counts as a failure
            // here.
            QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.messages.join('\n')));
            byView = storeContents(f.board.storeDirectory());
            // The fixture removes its images with it: keep a copy.
            imagesDir = store.filePath(QStringLiteral("images"));
            // The target must not exist yet, or cp -r would put the copy inside it. init has just
            // emptied the store, so that holds.
            QVERIFY(QProcess::execute(QStringLiteral("cp"), {"-r", f.images.path(), imagesDir}) == 0);
        }
        // A directory next to the copied images, so that these are not taken for files the board
        // stored.
        const QString boardStore = store.filePath(QStringLiteral("board"));
        const CliResult run =
            runCli({"flash", "--images", imagesDir, "--system", system},
                   boardEnvironment(boardSetting(cpu, emmc), boardStore));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("All operations was completed successfully.")));
        const std::map<QString, QByteArray> byCli = storeContents(boardStore);
        // Keeps the comparison from passing on two nearly empty stores.
        QVERIFY(byView.size() > 2);
        // Equal sizes, together with every name of the view being found below, mean that both
        // sides hold the same set of files.
        QCOMPARE(byCli.size(), byView.size());
        for (const auto &[name, data] : byView) {
            // Has to come before at(), which throws when the name is missing.
            QVERIFY2(byCli.count(name), qPrintable(name));
            QVERIFY2(byCli.at(name) == data, qPrintable(name));
        }
    }

    // Likewise for a user bin, run or installed at the board's own address.
    void userBinMatchesView_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("run 210") << int(UserBinRunView) << "210" << QStringList();
        // HYPERLOAD stands for a path that the test function fills in.
        QTest::newRow("install 6410, hyperload, low format")
            << int(UserBinInstallView) << "6410" << QStringList{"--hyperload", "HYPERLOAD", "--low-format"};
    }
    void userBinMatchesView()
    {
        QFETCH(int, kind);
        QFETCH(QString, cpu);
        QFETCH(QStringList, options);
        const QString bin = images.filePath(QStringLiteral("linux/zImage"));
        const QString hyperload = images.filePath(QStringLiteral("u-boot.bin"));
        // The replacement is case-sensitive, so it changes the HYPERLOAD entry and leaves the
        // --hyperload option as it is.
        options.replaceInStrings(QStringLiteral("HYPERLOAD"), hyperload);
        std::map<QString, QByteArray> byView;
        {
            ViewFixture f(cpu);
            TConfigView *view = f.view(kind);
            view->show();
            QVERIFY(f.attach());
            if (options.contains(QStringLiteral("--hyperload"))) {
                // The answer has to be queued before the click, because the click opens the file
                // dialog that takes it. The same goes for the bin below.
                f.dialogs.fileAnswers << hyperload;
                QTest::mouseClick(view->browerButtonFor(QStringLiteral("Hyperload: ")), Qt::LeftButton);
            }
            if (options.contains(QStringLiteral("--low-format")))
                ViewFixture::setOption(view->lowFormatCheckBox, true);
            f.dialogs.fileAnswers << bin;
            QTest::mouseClick(view->browerButtonFor(QStringLiteral("No OS Image: ")), Qt::LeftButton);
            QVERIFY(f.runToEnd(view));
            QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.messages.join('\n')));
            byView = storeContents(f.board.storeDirectory());
        }
        const QString command = kind == UserBinRunView ? "run" : "install";
        const CliResult run = runCli(QStringList{command, bin} + options,
                                     boardEnvironment(boardSetting(cpu, ""), store.path()));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const std::map<QString, QByteArray> byCli = storeContents(store.path());
        // Two empty stores would be equal too, so at least two entries are asked for.
        QVERIFY(byView.size() >= 2);
        // Compares names and contents in one go, including the filtered command log.
        QVERIFY(byCli == byView);
    }

    // Every exit code from a cause a user meets.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString dir = images.path();
        const QString board = boardSetting("210", "");
        QTest::newRow("no command") << QStringList() << board << 2 << "no command given";
        QTest::newRow("unknown command") << QStringList{"erase"} << board << 2 << "unknown command";
        QTest::newRow("unknown option") << QStringList{"info", "--fast"} << board << 2 << "fast";
        QTest::newRow("unknown system")
            << QStringList{"flash", "--images", dir, "--system", "beos"} << board << 2 << "--system";
        QTest::newRow("unknown entry")
            << QStringList{"flash", "--images", dir, "--system", "linux", "--only", "Linux-Kernal"} << board
            << 2 << "Linux-Kernal";
        QTest::newRow("unknown hdmi mode")
            << QStringList{"flash", "--images", dir, "--system", "linux", "--hdmi", "8K"} << board << 2
            << "--hdmi";
        QTest::newRow("bad address") << QStringList{"run", dir + "/u-boot.bin", "--address", "zz"} << board
                                     << 2 << "--address";
        const QString twoBoards = board + ";" + boardSetting("4412", "16G");
        QTest::newRow("two boards without --device")
            << QStringList{"info"} << twoBoards << 3 << "Several boards are attached (usb:1-1, usb:1-2)";
        QTest::newRow("--device on no board")
            << QStringList{"info", "--device", "usb:1-7"} << twoBoards << 3
            << "No board on usb:1-7; boards present: usb:1-1, usb:1-2.";
        QTest::newRow("--device and --all") << QStringList{"boot", "--device", "usb:1-1", "--all"} << board
                                            << 2 << "exclude each other";
        QTest::newRow("no board") << QStringList{"list", "--wait", "1"} << QString() << 3
                                  << "Board is not connected";
        QTest::newRow("access denied") << QStringList{"list", "--wait", "2"} << boardSetting("210", "", ",denied")
                                       << 4 << "run 'tessalink-cli udev' for the steps";
        QTest::newRow("no configuration file")
            << QStringList{"flash", "--images", dir + "/linux", "--system", "linux"} << board << 5
            << "Cannot find the file \"Corvidstone.ini\"";
        QTest::newRow("entry the file leaves empty")
            << QStringList{"flash", "--images", dir, "--system", "ubuntu"} << board << 5 << "No action.";
        QTest::newRow("missing user bin")
            << QStringList{"run", dir + "/missing.bin"} << board << 5 << "File not found";
        // The board goes away as the kernel's packets are written.
        QTest::newRow("board lost") << QStringList{"flash", "--images", dir, "--system", "linux"}
                                    << boardSetting("210", "", ",lose=10") << 1 << "The board was disconnected.";
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, board);
        QFETCH(int, code);
        QFETCH(QString, message);
        const CliResult run = runCli(args, boardEnvironment(board, store.path()));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void lostBoardKeepsWhatCameBefore()
    {
        const CliResult run = runCli({"flash", "--images", images.path(), "--system", "linux"},
                                     boardEnvironment(boardSetting("210", "", ",lose=10"), store.path()));
        QCOMPARE(run.code, 1);
        QVERIFY(!run.out.contains(QStringLiteral("completed successfully")));
        // The board goes away while the kernel is written, so nothing that is sent later may be in
        // the store.
        QVERIFY(!QFile::exists(store.filePath(QStringLiteral("lfsi"))));
    }

    // A sum list in the images directory: a root file system that agrees
    // is flashed and its sum printed; one that disagrees sends nothing.
    void imageSums_data()
    {
        QTest::addColumn<bool>("agrees");
        QTest::addColumn<int>("code");
        QTest::newRow("agrees") << true << 0;
        QTest::newRow("disagrees") << false << 5;
    }
    void imageSums()
    {
        QFETCH(bool, agrees);
        QFETCH(int, code);
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        const QByteArray rootFs = patternBytes(9000, 3);
        const QString sum = QString::fromLatin1(
            QCryptographicHash::hash(agrees ? rootFs : rootFs.left(8999), QCryptographicHash::Sha256)
                .toHex());
        writeFile(dir.filePath(QStringLiteral("SHA256SUMS")),
                  (sum + QStringLiteral("  linux/rootfs.img\n")).toLatin1());
        const CliResult run = runCli({"flash", "--images", dir.path(), "--system", "linux"},
                                     boardEnvironment(boardSetting("210", ""), store.path()));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        const auto stored = storeContents(store.path());
        if (agrees) {
            QVERIFY2(run.out.contains(QStringLiteral("SHA-256 of rootfs.img: ") + sum), qPrintable(run.out));
            QVERIFY(run.out.contains(QStringLiteral("Flashing took ")));
            QVERIFY(
                std::any_of(stored.begin(), stored.end(), [&](const auto &e) { return e.second == rootFs; }));
            return;
        }
        const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("linux/rootfs.img")));
        QVERIFY2(run.err.count(QStringLiteral("The SHA-256 of \"%1\" does not match").arg(file)) == 1,
                 qPrintable(run.err));
        for (const auto &entry : stored)
            QVERIFY2(entry.first == QLatin1String("commands.log") && entry.second.isEmpty(),
                     qPrintable(entry.first));
    }

    // Several boards on one bus: --device flashes only the board named,
    // --all every board at once, each as a board of its own would be.
    void severalBoards_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("secondBoard");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("complete");
        QTest::addColumn<QStringList>("summary");
        const QString fine = boardSetting("4412", "16G");
        QTest::newRow("--device") << QStringList{"--device", "usb:1-2"} << fine << 0 << QStringList{"usb:1-2"}
                                  << QStringList();
        QTest::newRow("--all") << QStringList{"--all"} << fine << 0 << QStringList{"usb:1-1", "usb:1-2"}
                               << QStringList{"usb:1-1\tok", "usb:1-2\tok"};
        // JSON Lines only on stdout: the summary lines go to stderr.
        QTest::newRow("--all, json") << QStringList{"--all", "--json"} << fine << 0
                                     << QStringList{"usb:1-1", "usb:1-2"} << QStringList();
        QTest::newRow("--all, one board lost")
            << QStringList{"--all"} << boardSetting("4412", "16G", ",lose=10") << 1 << QStringList{"usb:1-1"}
            << QStringList{"usb:1-1\tok", "usb:1-2\tfailed\tThe board was disconnected."};
    }
    void severalBoards()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, secondBoard);
        QFETCH(int, code);
        QFETCH(QStringList, complete);
        QFETCH(QStringList, summary);
        const QStringList flash{"flash", "--images", images.path(), "--system", "linux"};
        // What each board stores when it is the only one.
        std::map<QString, std::map<QString, QByteArray>> alone;
        for (const QString cpu : {"210", "4412"}) {
            const QString dir = store.filePath(QStringLiteral("alone-") + cpu);
            QCOMPARE(runCli(flash, boardEnvironment(boardSetting(cpu, "16G"), dir)).code, 0);
            alone[cpu] = storeContents(dir);
        }
        const QString both = store.filePath(QStringLiteral("both"));
        const CliResult run = runCli(flash + options,
                                     boardEnvironment(boardSetting("210", "16G") + ";" + secondBoard, both));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        const std::map<QString, QString> cpuOf{{"usb:1-1", "210"}, {"usb:1-2", "4412"}};
        for (const auto &[port, cpu] : cpuOf) {
            const auto stored = storeContents(QDir(both).filePath(QString(port).replace(':', '_')));
            if (complete.contains(port)) {
                QVERIFY2(stored == alone[cpu], qPrintable(port));
            } else if (!options.contains("--all")) {
                for (const auto &[name, data] : stored)
                    QVERIFY2(data.isEmpty(), qPrintable(port + ": " + name));
            }
        }
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QStringList summaryLines;
        for (const QString &line : lines) {
            if (line.startsWith('{')) {
                const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
                const bool ofTheRun = event.value("event") == QLatin1String("start")
                    || event.value("scope") == QLatin1String("run");
                QVERIFY2(ofTheRun || cpuOf.count(event.value("port").toString()), qPrintable(line));
            } else if (line.count('\t')) {
                summaryLines << line;
            } else if (options.contains("--all")) {
                QVERIFY2(line.startsWith("usb:1-1: ") || line.startsWith("usb:1-2: "), qPrintable(line));
            }
        }
        QCOMPARE(summaryLines, summary);
        if (options.contains("--json"))
            QVERIFY2(run.err.contains("usb:1-1\tok\n") && run.err.contains("usb:1-2\tok\n"), qPrintable(run.err));
    }

    // A board on a full-speed link is named as slow, as the window's home
    // view does; with --all only that board's lines say so.
    void slowLinkIsTold_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("warned"); // the lines of stderr that warn
        const QString warning = QStringLiteral(
            "Board connected at USB full speed: flashing will be slow; try another port or cable");
        QTest::newRow("full speed") << boardSetting("210", "", ",usb=full") << QStringList()
                                    << QStringList{warning};
        QTest::newRow("high speed") << boardSetting("210", "", ",usb=high") << QStringList() << QStringList();
        QTest::newRow("--all, the second slow")
            << boardSetting("210", "16G", ",usb=high") + ";" + boardSetting("4412", "16G", ",usb=full")
            << QStringList{"--all"} << QStringList{"usb:1-2: " + warning};
    }
    void slowLinkIsTold()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, options);
        QFETCH(QStringList, warned);
        const CliResult run =
            runCli(QStringList{"flash", "--images", images.path(), "--system", "linux"} + options,
                   boardEnvironment(setting, store.path()));
        QVERIFY2(run.code == 0, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QStringList lines = run.err.split('\n');
        lines.removeIf([](const QString &line) { return !line.contains(QLatin1String("full speed")); });
        QCOMPARE(lines, warned);
        QVERIFY(run.out.contains(QStringLiteral("All operations was completed successfully.")));
    }

    void listEveryBoard()
    {
        const QString setting = boardSetting("210", "") + ";" + boardSetting("4412", "8G") + ";"
            + boardSetting("210", "", ",denied");
        const CliResult run = runCli({"list"}, boardEnvironment(setting, store.path()));
        QCOMPARE(run.code, 4);
        QCOMPARE(run.out, QStringLiteral("usb:1-1\tBoard connected ( S5PV210 (210) )\n"
                                         "usb:1-2\tBoard connected ( Exynos4412 (4412) / 8G )\n"
                                         "usb:1-3\tAccess was denied: run 'tessalink-cli udev' for the steps\n"));
        QVERIFY2(run.err.contains("run 'tessalink-cli udev' for the steps"), qPrintable(run.err));
    }

    // A signal mid-transfer ends the run after the packet in hand, names the
    // step that was cut, and the board is released (the process ends).
    void interruptedMidTransfer_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void interruptedMidTransfer()
    {
        QFETCH(int, signal);
        QTemporaryDir big;
        writeLinuxImages(big.path(), 8 << 20);
        QProcess process;
        startCli(process, {"flash", "--images", big.path(), "--system", "linux", "--only", "Linux-RootFs-InstallImage", "--json"},
                 boardEnvironment(boardSetting("210", "", ",delay=20000"), store.path()));
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += process.readAllStandardOutput();
            return out.contains("\"event\":\"progress\"");
        }, 20000));
        QVERIFY(signalCli(process, signal));
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Interrupted during step \"Linux RootFs\"")), qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("partial image")));
    }

    // Boards that hang mid-transfer (each write would wait its whole 30 s)
    // hold nothing up: the signal ends the run within a second, every
    // board of --all at once, and each names the step that was cut.
    void interruptedWhileBoardsHang_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("boards");
        QTest::newRow("SIGINT, one board") << int(SIGINT) << 1;
        QTest::newRow("SIGTERM, three boards with --all") << int(SIGTERM) << 3;
    }
    void interruptedWhileBoardsHang()
    {
        QFETCH(int, signal);
        QFETCH(int, boards);
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 1 << 20);
        QStringList settings;
        for (int i = 0; i < boards; ++i)
            settings << boardSetting("210", "", ",stall=40");
        QStringList args{"flash", "--images", dir.path(), "--system", "linux", "--only",
                         "Linux-RootFs-InstallImage", "--json"};
        if (boards > 1)
            args << "--all";
        QProcess process;
        startCli(process, args, boardEnvironment(settings.join(';'), store.path()));
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += process.readAllStandardOutput();
            return out.count("\"event\":\"step\"") == boards;
        }, 20000));
        QTest::qWait(500);   // every board now holds its link in a write
        QElapsedTimer clock;
        clock.start();
        QVERIFY(signalCli(process, signal));
        QVERIFY(process.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < kExitBoundMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        for (int i = 1; i <= boards; ++i) {
            const QString line = (boards > 1 ? QStringLiteral("usb:1-%1: ").arg(i) : QString())
                                 + QStringLiteral("Interrupted during step \"Linux RootFs\"");
            QVERIFY2(err.contains(line), qPrintable(err));
        }
    }

    // Too few file descriptors for a link, or for the USB stack: the run
    // ends with the reason and exit code 6 wherever the limit falls, never
    // with a crash or "no board" while the boards are there.
    void tooFewFilesIsSaid()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("UBSan tests memory through a pipe of its own, which a starved process cannot open");
#endif
        const QString setting = boardSetting("4412", "") + ";" + boardSetting("210", "");
        QList<int> codes;
        for (int files = 4; files <= 16; ++files) {
            for (const QString &command : {QStringLiteral("list"), QStringLiteral("info")}) {
                QProcess process;
                process.setChildProcessModifier([files] {
                    const struct rlimit limit = {rlim_t(files), rlim_t(files)};
                    setrlimit(RLIMIT_NOFILE, &limit);
                });
                QStringList args{command};
                if (command == QLatin1String("info"))
                    args << "--all";
                startCli(process, args, boardEnvironment(setting, store.path()));
                QVERIFY(process.waitForFinished(30000));
                const QString err = QString::fromLocal8Bit(process.readAllStandardError());
                const QString what = QStringLiteral("%1 files, %2: %3").arg(files).arg(command, err);
                QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(what));
                const int code = process.exitCode();
                // 127: too few even to load the libraries, before any of our code runs.
                const bool unloadable =
                    code == 127 && err.contains(QStringLiteral("error while loading shared libraries"));
                QVERIFY2(code == 0 || code == 6 || unloadable, qPrintable(what));
                if (code == 6)
                    QVERIFY2(err.contains(QStringLiteral("too many open files (see ulimit -n)")),
                             qPrintable(what));
                codes << code;
            }
        }
        QVERIFY(codes.contains(6));
        QCOMPARE(codes.last(), 0);
    }

    // The same for memory, listing boards and flashing them: from the
    // least address space the program starts in, through what a few links
    // would need, the run ends with its reason and exit code 6; with room
    // enough it succeeds. (Closer to what every link needs, an allocation
    // may fail inside the toolkit's own libraries, which end the process on
    // it; the link's own running out is tested in the board-link tests.)
    void tooLittleMemoryIsSaid()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("a sanitizer's shadow memory does not fit under an address-space limit");
#endif
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 200000);
        const QString setting = QStringList(4, boardSetting("4412", "")).join(';');
        const QList<QStringList> commands = {
            {"list"}, {"flash", "--all", "--images", dir.path(), "--system", "linux"}};
        const auto runWithin = [&](int mib, const QStringList &args, QString &err) {
            QProcess process;
            process.setChildProcessModifier([mib] {
                const struct rlimit limit = {rlim_t(mib) << 20, rlim_t(mib) << 20};
                setrlimit(RLIMIT_AS, &limit);
            });
            startCli(process, args, boardEnvironment(setting, store.path()));
            if (!process.waitForFinished(60000))
                return -2;
            err = QString::fromLocal8Bit(process.readAllStandardError());
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        // 127: too little even to load the libraries, before any of our code runs.
        int least = 40;
        QString err;
        while (least < 200 && runWithin(least, commands.first(), err) == 127)
            least += 2;
        QVERIFY2(least < 200, qPrintable(err));
        for (int mib = least; mib <= least + 24; mib += 4) {
            for (const QStringList &args : commands) {
                const int code = runWithin(mib, args, err);
                const QString what = QStringLiteral("%1 MiB, %2: %3").arg(mib).arg(args.first(), err);
                QVERIFY2(code == 6, qPrintable(what));
                QVERIFY2(err.contains(QStringLiteral("memory")), qPrintable(what));
            }
        }
        for (const QStringList &args : commands)
            QCOMPARE(runWithin(least + 400, args, err), 0);
    }

    // A signal while a large image is read for its sum says so, and nothing
    // reached the board; the reading is announced before it begins.
    void interruptedDuringTheSumCheck()
    {
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        // Sparse: far longer to read than the test waits, yet no disk space;
        // its sum file makes it read.
        QFile rootFs(dir.filePath(QStringLiteral("linux/rootfs.img")));
        QVERIFY(rootFs.resize(kLargestImageSize));
        writeFile(rootFs.fileName() + ".sha256", QByteArray(64, 'a'));
        QProcess process;
        startCli(process, {"flash", "--images", dir.path(), "--system", "linux"},
                 boardEnvironment(boardSetting("210", ""), store.path()));
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains("Checking the images' SHA-256 ...");
            },
            20000));
        QVERIFY(signalCli(process, SIGINT));
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("Interrupted while checking the images' SHA-256: nothing was sent.")),
            qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("step \"\"")));
        for (const auto &entry : storeContents(store.path()))
            QVERIFY2(entry.first == QLatin1String("commands.log") && entry.second.isEmpty(),
                     qPrintable(entry.first));
    }

    // An image is refused from what the file system says of it, before it
    // is opened or read, with the file-problem code: a pipe (which used to
    // hold every run, a dry run too) and an image of 4 GiB, though a sum
    // file lists it (it used to be read for 19 s first).
    void imageRefusedFromWhatItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("message");
        const QString notAFile = QStringLiteral("is not a regular file: only a file can be flashed.");
        const QString tooLarge =
            QStringLiteral("is 4 GiB or larger, more than the board can take: it is not flashed.");
        QTest::newRow("pipe, dry run") << "pipe" << true << notAFile;
        QTest::newRow("pipe") << "pipe" << false << notAFile;
        QTest::newRow("4 GiB, dry run") << "sparse" << true << tooLarge;
        QTest::newRow("4 GiB with its sum listed") << "sparse" << false << tooLarge;
    }
    void imageRefusedFromWhatItIs()
    {
        QFETCH(QString, file);
        QFETCH(bool, dryRun);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        const QString rootFs = dir.filePath(QStringLiteral("linux/rootfs.img"));
        QVERIFY(QFile::remove(rootFs));
        if (file == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(rootFs).constData(), 0600), 0);
        } else {
            QFile sparse(rootFs);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            if (!sparse.resize(kLargestImageSize + 1))
                QSKIP("no room for a sparse file of 4 GiB here");
            writeFile(dir.filePath(QStringLiteral("SHA256SUMS")),
                      QByteArray(64, 'a') + "  linux/rootfs.img\n");
        }
        QStringList args{"flash", "--images", dir.path(), "--system", "linux"};
        if (dryRun)
            args << "--dry-run";
        QElapsedTimer clock;
        clock.start();
        const CliResult run = runCli(args, boardEnvironment(boardSetting("210", ""), store.path()));
        QVERIFY2(run.code == 5, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(run.err.contains(QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(rootFs), message)),
                 qPrintable(run.err));
        for (const auto &entry : storeContents(store.path()))
            QVERIFY2(entry.first == QLatin1String("commands.log") && entry.second.isEmpty(),
                     qPrintable(entry.first));
    }

    void jsonEvents()
    {
        const CliResult run = runCli({"flash", "--images", images.path(), "--system", "linux", "--json"},
                                     boardEnvironment(boardSetting("210", ""), store.path()));
        QCOMPARE(run.code, 0);
        QStringList steps;
        QJsonObject last;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
            QVERIFY2(doc.isObject(), qPrintable(line));
            last = doc.object();
            if (last.value("event") == QLatin1String("step"))
                steps << last.value("label").toString();
        }
        QCOMPARE(steps, QStringList({"Linux BootLoader", "Linux Kernel", "Kernel CommandLine", "Linux RootFs"}));
        QCOMPARE(last.value("event").toString(), QStringLiteral("finished"));
        QVERIFY(last.value("ok").toBool());
    }

    // What the file gives, changed by the options; no board is asked.
    void dryRun_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("steps");
        const QString dir = images.path();
        const QString kernel = "Linux Kernel: " + dir + "/linux/zImage";
        QTest::newRow("file as it is")
            << QStringList()
            << QStringList{"1. Linux BootLoader: " + dir + "/u-boot.bin", "2. " + kernel,
                           "3. Kernel CommandLine: console=ttySAC0",
                           "4. Linux RootFs: " + dir + "/linux/rootfs.img"};
        // An item can be skipped by its label in any case, "linux rootfs", or by its entry name.
        // Low format becomes step 1, the remaining steps are numbered anew, and --skip-cali is
        // added to the end of the kernel command line.
        QTest::newRow("skip by label, low format, skip cali")
            << QStringList{"--skip", "linux rootfs,Linux-BootLoader", "--low-format", "--skip-cali"}
            << QStringList{"1. LowFormat yes", "2. " + kernel,
                           "3. Kernel CommandLine: console=ttySAC0 skipcali=y"};
        // The mode is a step of its own, placed first, and --only does not remove it.
        QTest::newRow("only, with hdmi")
            << QStringList{"--only", "Linux-Kernel", "--hdmi", "HDMI1080P60"}
            << QStringList{"1. SetLCDMode HDMI1080P60", "2. " + kernel};
        QTest::newRow("lcd type as the file's")
            << QStringList{"--only", "linux kernel", "--lcd", "HDMI576P4X3"}
            << QStringList{"1. SetLCDMode HDMI576P4X3", "2. " + kernel};
        // A type that is not an HDMI mode is accepted but adds no step.
        QTest::newRow("lcd type that is no hdmi mode")
            << QStringList{"--only", "Linux-Kernel", "--lcd", "LCD7"} << QStringList{"1. " + kernel};
    }
    void dryRun()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, steps);
        // The environment holds no board, so a run that looked for one could not end with 0.
        const CliResult run =
            runCli(QStringList{"flash", "--images", images.path(), "--system", "linux", "--dry-run"} + options,
                   boardEnvironment(QString(), store.path()));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), steps);
    }

    // On a terminal a step is one line, redrawn in place as it goes.
    void progressOnTerminal()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        QProcess process;
        // The slave side of the pseudo-terminal becomes standard output, so the program finds
        // itself on a terminal and redraws its progress line.
        process.setStandardOutputFile(pty.slavePath);
        startCli(process, {"flash", "--images", images.path(), "--system", "linux", "--only", "Linux-Kernel"},
                 boardEnvironment(boardSetting("210", ""), store.path()));
        QByteArray shown;
        // The output has to be read while the program runs: a terminal's buffer is small, and a
        // writer blocks once it is full.
        QVERIFY(QTest::qWaitFor([&] {
            shown += pty.readWaiting();
            return process.state() == QProcess::NotRunning;
        }, 30000));
        QCOMPARE(process.exitCode(), 0);
        // Picks up what was written between the last read and the exit.
        shown += pty.readFor(100);
        // The sequence is a carriage return and the terminal code that clears to the end of the
        // line. Progress thus replaces the announcement instead of following it on a new line.
        QVERIFY2(shown.contains("Flashing Linux Kernel (Step1/1) ...\r\033[KLinux Kernel 0% "), shown.constData());
        QVERIFY2(shown.contains("\r\033[KLinux Kernel 100% "), shown.constData());
        QVERIFY(shown.contains(" MB/s "));
        QVERIFY(shown.contains(" left"));
    }

    void boardCommands()
    {
        // All commands below use one store, which is not emptied in between. Each check therefore
        // looks at a file or a log line that belongs to its own command.
        const QProcessEnvironment env = boardEnvironment(boardSetting("4412", "8G"), store.path());
        CliResult run = runCli({"list"}, env);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("usb:1-1\tBoard connected ( Exynos4412 (4412) / 8G )\n"));
        run = runCli({"info"}, env);
        QCOMPARE(run.code, 0);
        // Only the end is compared, as other text comes before these two lines.
        QVERIFY2(run.out.endsWith(QStringLiteral("\nCPU: Exynos4412 (4412)\nEMMC: 8G\n")), qPrintable(run.out));

        const QString bin = images.filePath(QStringLiteral("linux/zImage"));
        run = runCli({"run", bin, "--address", "0x40008000"}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(storeContents(store.path())["rbin"], patternBytes(70000, 2));
        // The address is given with 0x on the command line and appears in the operation without
        // it.
        QVERIFY(storeContents(store.path())["commands.log"].contains("CRVS abin 40008000"));

        // The same address without the 0x prefix has to be accepted as well.
        run = runCli({"install", bin, "--address", "40008000", "--hyperload",
                      images.filePath(QStringLiteral("u-boot.bin"))}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(storeContents(store.path())["ubin"], patternBytes(70000, 2));
        // The file given with --hyperload has to arrive unchanged beside the bin itself.
        QCOMPARE(storeContents(store.path())["spbt"], patternBytes(3000, 1));

        run = runCli({"boot"}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(storeContents(store.path())["commands.log"].contains("CRVS boot "));
    }

    void helpPerCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("top") << QStringList{"--help"} << "list, info, flash, run, install, boot";
        QTest::newRow("flash") << QStringList{"flash", "--help"} << "--skip-cali";
        QTest::newRow("run") << QStringList{"run", "--help"} << "--address";
        QTest::newRow("install") << QStringList{"install", "--help"} << "--hyperload";
        // Only the start of the version is fixed, so later 1.x numbers pass too.
        QTest::newRow("version") << QStringList{"--version"} << "tessalink-cli 1.";
    }
    void helpPerCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const CliResult run = runCli(args, boardEnvironment(QString(), store.path()));
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(mentions), qPrintable(run.out));
        // Each help text has to list the exit codes, and 130 stands for the list. --version prints
        // no such list.
        if (args.contains(QStringLiteral("--help")))
            QVERIFY(run.out.contains(QStringLiteral("130  interrupted")));
    }

    // It runs where there is no display, and links no GUI library.
    void needsNoDisplay()
    {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {"-d", cliPath()});
        // Without readelf the whole test is skipped, including the run without a display further
        // down.
        if (!readelf.waitForFinished() || readelf.exitCode() != 0)
            QSKIP("readelf is not available");
        const QByteArray dynamic = readelf.readAllStandardOutput();
        // Shows that the listing was really read; on empty output the two checks for missing
        // libraries would pass by themselves. readelf -d names just the libraries the program
        // links directly.
        QVERIFY(dynamic.contains("libQt6Core"));
        QVERIFY(!dynamic.contains("libQt6Gui"));
        QVERIFY(!dynamic.contains("libQt6Widgets"));

        QProcessEnvironment env = boardEnvironment(boardSetting("210", ""), store.path());
        // The variables a GUI program would use to find its display are taken out, so a hidden
        // need for one would make the run fail.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        const CliResult run = runCli({"list"}, env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith(QStringLiteral("usb:1-1\tBoard connected")));
    }

private:
    // Both directories are removed with the test object. They are separate so that init can empty
    // the store without losing the images.
    QTemporaryDir images;
    QTemporaryDir store;
};

// The comparisons with the views show widgets and click on them, so an application object is
// needed here.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
