// The command line does what it is asked and no more, and says why when it
// will not: through the real executable against simulated boards, with
// what each board took compared operation by operation.
#include "tests/cli/clirun.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QtTest>

class TestCliRules : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir images;
    QTemporaryDir store;

    QProcessEnvironment env(const QString &setting) const { return boardEnvironment(setting, store.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(cliPath()), qPrintable(cliPath()));
        QVERIFY(images.isValid() && store.isValid());
        // The file erases the whole flash and sets an HDMI mode, as the sample does.
        writeLinuxImages(images.path(), 9000,
                         "LowFormat = Yes\r\nLCD-Type = HDMI720P60\r\n"
                         "Linux-RamDisk = linux\\rootfs.img\r\n");
    }

    void init()
    {
        QDir(store.path()).removeRecursively();
        QVERIFY(QDir().mkpath(store.path()));
    }

    // A low format erases the bootloader and every system: a narrowed run
    // never sends one unless asked in the same run, a full run follows the
    // file unless told not to, and what the words do not make clear is a
    // usage error with nothing sent.
    void neverMoreThanAsked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QString>("said"); // on stderr
        const QString board = boardSetting("210");
        const QString fileSays = "erased first (low format): Corvidstone.ini says LowFormat = Yes";
        QTest::newRow("full run follows the file")
            << QStringList() << board << 0 << QStringList{"lfmt", "lcdt", "spbt", "kern", "cmdl", "fsig"}
            << fileSays;
        QTest::newRow("--only: no low format, the LCD type erases nothing")
            << QStringList{"--only", "Linux-Kernel"} << board << 0 << QStringList{"lcdt", "kern"} << "";
        QTest::newRow("--skip: no low format") << QStringList{"--skip", "Linux-RootFs-InstallImage"} << board
                                               << 0 << QStringList{"lcdt", "spbt", "kern", "cmdl"} << "";
        QTest::newRow("--only with --low-format")
            << QStringList{"--only", "Linux-Kernel", "--low-format"} << board << 0
            << QStringList{"lfmt", "lcdt", "kern"} << "erased first (low format): --low-format was given";
        QTest::newRow("--no-low-format") << QStringList{"--no-low-format"} << board << 0
                                         << QStringList{"lcdt", "spbt", "kern", "cmdl", "fsig"} << "";
        QTest::newRow("--only X --skip X")
            << QStringList{"--only", "Linux-Kernel", "--skip", "Linux-Kernel"} << board << 2 << QStringList()
            << "--only and --skip leave no entry to flash";
        QTest::newRow("a space for a comma")
            << QStringList{"--skip", "Linux-BootLoader", "Linux-Kernel"} << board << 2 << QStringList()
            << "unexpected \"Linux-Kernel\": flash takes no words besides its options. Entries for --only "
               "and "
               "--skip are separated by commas";
        // `--only "$ENTRIES"` in a script whose variable is empty.
        QTest::newRow("an empty --only")
            << QStringList{"--only", ""} << board << 2 << QStringList() << "--only names no entry";
        QTest::newRow("--only of commas alone")
            << QStringList{"--only", ","} << board << 2 << QStringList() << "--only names no entry";
        QTest::newRow("an empty --skip")
            << QStringList{"--skip", ""} << board << 2 << QStringList() << "--skip names no entry";
        QTest::newRow("an option flash does not take") << QStringList{"--address", "20000000"} << board << 2
                                                       << QStringList() << "flash does not take --address";
        QTest::newRow("both low-format options") << QStringList{"--low-format", "--no-low-format"} << board
                                                 << 2 << QStringList() << "exclude each other";
        QTest::newRow("an entry this board cannot take")
            << QStringList{"--only", "Linux-RamDisk"} << board << 2 << QStringList()
            << "leave nothing to flash: Linux-RamDisk is not taken by the board's CPU (210)";
        QTest::newRow("a ramdisk on a board that takes it, entries by label")
            << QStringList{"--only", "linux ramdisk,Linux-BootLoader", "--skip", "Linux-BootLoader"}
            << boardSetting("4412") << 0 << QStringList{"lcdt", "rmdk"} << "";
        QTest::newRow("--hdmi on a board without HDMI")
            << QStringList{"--only", "Linux-Kernel", "--hdmi", "HDMI720P60"} << boardSetting("6410") << 2
            << QStringList() << "The board's CPU (6410) has no HDMI output: --hdmi cannot be used on it.";
        QTest::newRow("the file's HDMI on a board without it")
            << QStringList{"--only", "Linux-Kernel"} << boardSetting("6410") << 0 << QStringList{"kern"}
            << "";
    }
    void neverMoreThanAsked()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, board);
        QFETCH(int, code);
        QFETCH(QStringList, operations);
        QFETCH(QString, said);
        const CliResult run =
            runCli(QStringList{"flash", "--images", images.path(), "--system", "linux"} + args, env(board));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QCOMPARE(operationTags(store.path()), operations);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // Said once, before anything is sent.
        QCOMPARE(run.err.count(QStringLiteral("erased first")), operations.contains("lfmt") ? 1 : 0);
        QCOMPARE(run.out.contains(QStringLiteral("All operations was completed successfully.")), code == 0);
    }

    // Options stand where the synopsis shows them, before the command word too.
    void optionsBeforeTheCommand()
    {
        const CliResult run = runCli({"--images", images.path(), "--system", "linux", "--only",
                                      "Linux-Kernel", "--no-low-format", "flash"},
                                     env(boardSetting("210")));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(operationTags(store.path()), (QStringList{"lcdt", "kern"}));
        QCOMPARE(runCli({"--device", "usb:1-1", "info"}, env(boardSetting("210"))).code, 0);
        const CliResult stray = runCli({"boot", "now"}, env(boardSetting("210")));
        QCOMPARE(stray.code, 2);
        QVERIFY2(stray.err.contains("unexpected \"now\""), qPrintable(stray.err));
        QVERIFY(!operationTags(store.path()).contains("boot"));
    }

    // What is really wrong, named; each refused before anything is sent.
    void refusalsNameTheirReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // $DIR: the images directory, $INI its file
        QTest::newRow("unreadable image") << "locked kernel" << QStringList() << boardSetting("210") << 5
                                          << "Cannot read \"$DIR/linux/zImage\": permission denied.";
        QTest::newRow("a directory for an image")
            << "kernel is a directory" << QStringList() << boardSetting("210") << 5
            << "\"$DIR/linux/zImage\" is a directory, not an image file.";
        QTest::newRow("empty configuration file") << "empty ini" << QStringList() << boardSetting("210") << 5
                                                  << "The configuration file \"$INI\" is empty.";
        QTest::newRow("junk configuration file") << "junk ini" << QStringList() << boardSetting("210") << 5
                                                 << "The configuration file \"$INI\" is not one: it has no "
                                                    "\"Key = Value\" line this program knows.";
        QTest::newRow("unreadable configuration file")
            << "locked ini" << QStringList() << boardSetting("210") << 5
            << "Cannot read the configuration file \"$INI\": permission denied.";
        QTest::newRow("a directory for the configuration file")
            << "ini is a directory" << QStringList() << boardSetting("210") << 5
            << "The configuration file \"$INI\" is a directory.";
        QTest::newRow("a value outside the images directory")
            << "kernel outside" << QStringList() << boardSetting("210") << 5
            << "The value of Linux-Kernel in Corvidstone.ini leads outside the images directory: it is not "
               "flashed.";
        QTest::newRow("a command line the board cannot take")
            << "bad command line" << QStringList() << boardSetting("210") << 5
            << "The kernel command line holds a character the board cannot take (U+4E2D): nothing is sent.";
        QTest::newRow("an image of 4 GiB") << "huge rootfs" << QStringList() << boardSetting("210") << 5
                                           << "\"$DIR/linux/rootfs.img\" is 4 GiB or larger";
        QTest::newRow("an unrecognised CPU and a ramdisk")
            << "ramdisk" << QStringList() << QStringLiteral("none,busy=1,reset=0") << 1
            << "The board's CPU is not recognised: it cannot take \"Linux Ramdisk\".";
        QTest::newRow("the system named in capitals")
            << "" << QStringList{"--system", "Linux"} << boardSetting("210") << 0 << "";
    }
    void refusalsNameTheirReason()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, args);
        QFETCH(QString, board);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        const QString ini = dir.filePath("Corvidstone.ini");
        // False where the user may read any file all the same.
        const auto lock = [](const QString &path) {
            return QFile::setPermissions(path, QFileDevice::WriteOwner)
                   && !QFile(path).open(QIODevice::ReadOnly);
        };
        if (setup.startsWith("locked") && !lock(setup == "locked ini" ? ini : dir.filePath("linux/zImage")))
            QSKIP("Running as a user who may read any file");
        if (setup.startsWith("locked")) {
        } else if (setup == "kernel is a directory") {
            QVERIFY(QFile::remove(dir.filePath("linux/zImage"))
                    && QDir().mkpath(dir.filePath("linux/zImage")));
        } else if (setup == "empty ini") {
            writeFile(ini, "  \r\n");
        } else if (setup == "junk ini") {
            writeFile(ini, QByteArray("\x7f"
                                      "ELF\x02\x01\x01\0\0\0 = \x03",
                                      15));
        } else if (setup == "ini is a directory") {
            QVERIFY(QFile::remove(ini) && QDir().mkpath(ini));
        } else if (setup == "kernel outside") {
            writeFile(ini, "Linux-Kernel = ..\\..\\etc\\passwd\r\n");
        } else if (setup == "bad command line") {
            writeFile(ini,
                      QStringLiteral("Linux-Kernel = linux/zImage\r\nLinux-CommandLine = console=\u4e2d\r\n")
                          .toUtf8());
        } else if (setup == "huge rootfs") {
            QFile rootFs(dir.filePath("linux/rootfs.img"));
            QVERIFY(rootFs.resize(qint64(4) << 30)); // sparse: no disk space
        } else if (setup == "ramdisk") {
            writeFile(ini, "Linux-Kernel = linux/zImage\r\nLinux-RamDisk = linux/rootfs.img\r\n");
        }
        QElapsedTimer clock;
        clock.start();
        const CliResult run =
            runCli(QStringList{"flash", "--images", dir.path(), "--system", "linux"} + args, env(board));
        QFile::setPermissions(dir.filePath("linux/zImage"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        message.replace("$DIR", QDir::toNativeSeparators(dir.path()))
            .replace("$INI", QDir::toNativeSeparators(ini));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        if (code == 0)
            return;
        QVERIFY(operationTags(store.path()).isEmpty());
        // Refused before it is read or hashed: no minute of reading 4 GiB.
        if (setup == "huge rootfs")
            QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    // A board's CPU without a default load address needs one from the user;
    // one that does not answer, or is held elsewhere, is named as such.
    void boardsNamedAsTheyAre_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("run on a 4412 without --address")
            << QStringList{"run", "$BIN"} << boardSetting("4412") << 2
            << "The board's CPU (4412) has no default load address: give one with --address HEX.";
        QTest::newRow("install on a 3358 without --address")
            << QStringList{"install", "$BIN"} << boardSetting("3358") << 2
            << "The board's CPU (3358) has no default load address: give one with --address HEX.";
        QTest::newRow("held by another program")
            << QStringList{"info"} << boardSetting("210", "", ",held") << 4
            << "Board found on usb:1-1, but it is in use by another program";
        QTest::newRow("silent") << QStringList{"info", "--wait", "10"} << boardSetting("210", "", ",silent")
                                << 3 << "Board found on usb:1-1, but it does not answer";
        QTest::newRow("boot command lost on the way")
            << QStringList{"boot"} << boardSetting("210", "", ",lose=boot") << 1 << "Boot Failed";
        QTest::newRow("an empty user bin name") << QStringList{"install", ""} << boardSetting("210") << 2
                                                << "give one user bin file: the name is empty.";
        QTest::newRow("an empty --hyperload")
            << QStringList{"install", "$BIN", "--hyperload", ""} << boardSetting("210") << 2
            << "--hyperload needs a file: the name is empty.";
        QTest::newRow("--wait beyond the timer")
            << QStringList{"info", "--wait", "3000000"} << boardSetting("210") << 2
            << "--wait takes whole seconds, from 0 to 2147483.";
    }
    void boardsNamedAsTheyAre()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, board);
        QFETCH(int, code);
        QFETCH(QString, message);
        args.replaceInStrings("$BIN", images.filePath("linux/zImage"));
        QElapsedTimer clock;
        clock.start();
        const CliResult run = runCli(args, env(board));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!run.out.contains(QStringLiteral("Booting.")));
        QVERIFY(!operationTags(store.path()).contains("abin"));
        // A board that does not answer its greeting is known as such at once.
        if (board.contains("silent"))
            QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    // One keep-alive reply lost on the way is asked for again: the run
    // goes on and the board was never lost.
    void missedStatusReplyIsAskedAgain()
    {
        const CliResult run =
            runCli({"flash", "--images", images.path(), "--system", "linux", "--no-low-format"},
                   env(boardSetting("210", "", ",miss=1")));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("All operations was completed successfully.")));
        QVERIFY2(!run.err.contains(QStringLiteral("disconnected")), qPrintable(run.err));
    }

    // Text a board sends and file names are printed as text: a board's
    // escape sequence does not retitle the terminal. JSON carries it as it is.
    void controlCharactersEscaped()
    {
        // No ';' or ',': they separate the simulated boards' settings.
        const QString title = QStringLiteral("Title: \x1b[2J\x1b]2 pwned\x07");
        CliResult run = runCli({"info"}, env(boardSetting("210", "", ",line=" + title)));
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Title: \\x1b[2J\\x1b]2 pwned\\x07\n")),
                 qPrintable(run.out));
        QVERIFY(!run.out.contains(QChar(0x1b)));
        run = runCli({"info", "--json"}, env(boardSetting("210", "", ",line=" + title)));
        QVERIFY2(run.out.contains(QStringLiteral("Title: \\u001b[2J\\u001b]2 pwned\\u0007")),
                 qPrintable(run.out));

        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000);
        const QString odd = QStringLiteral("linux/z\x1b[2JImage");
        QVERIFY(QFile::rename(dir.filePath("linux/zImage"), dir.filePath(odd)));
        writeFile(dir.filePath("Corvidstone.ini"), "Linux-Kernel = " + odd.toUtf8() + "\r\n");
        run = runCli({"flash", "--images", dir.path(), "--system", "linux", "--dry-run"},
                     env(noBoardSetting()));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("z\\x1b[2JImage")), qPrintable(run.out));
        QVERIFY(!run.out.contains(QChar(0x1b)));
    }

    // A dry run plans for the board there, or says the plan is for none in
    // particular; it checks sums and sizes as the run does, sending nothing.
    void dryRunPlansForTheBoard_data()
    {
        QTest::addColumn<QString>("board");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("steps"); // by their first words
        QTest::addColumn<QString>("said");
        const QStringList everything{
            "1. LowFormat",           "2. SetLCDMode",     "3. Linux BootLoader:", "4. Linux Kernel:",
            "5. Kernel CommandLine:", "6. Linux Ramdisk:", "7. Linux RootFs:"};
        QTest::newRow("no board") << noBoardSetting() << QStringList() << 0 << everything
                                  << "board-independent";
        QTest::newRow("a 210: no ramdisk")
            << boardSetting("210") << QStringList() << 0
            << QStringList{"1. LowFormat",     "2. SetLCDMode",          "3. Linux BootLoader:",
                           "4. Linux Kernel:", "5. Kernel CommandLine:", "6. Linux RootFs:"}
            << "";
        QTest::newRow("a 6410 by --device: no HDMI, no ramdisk")
            << boardSetting("210") + ";" + boardSetting("6410") << QStringList{"--device", "usb:1-2"} << 0
            << QStringList{"1. LowFormat", "2. Linux BootLoader:", "3. Linux Kernel:",
                           "4. Kernel CommandLine:", "5. Linux RootFs:"}
            << "";
        QTest::newRow("several boards")
            << boardSetting("210") + ";" + boardSetting("4412") << QStringList() << 0 << everything
            << "Several boards are attached (usb:1-1, usb:1-2)";
        QTest::newRow("--device on no board")
            << noBoardSetting() << QStringList{"--device", "usb:1-9", "--wait", "1"} << 3 << QStringList()
            << "No board on usb:1-9";
        QTest::newRow("a sum that disagrees")
            << noBoardSetting() << QStringList{"$BADSUM"} << 5 << QStringList() << "does not match";
        QTest::newRow("an image of 4 GiB") << boardSetting("210") << QStringList{"$HUGE"} << 5 << QStringList()
                                           << "is 4 GiB or larger";
    }
    void dryRunPlansForTheBoard()
    {
        QFETCH(QString, board);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, steps);
        QFETCH(QString, said);
        QTemporaryDir dir;
        writeLinuxImages(dir.path(), 9000,
                         "LowFormat = Yes\r\nLCD-Type = HDMI720P60\r\n"
                         "Linux-RamDisk = u-boot.bin\r\n");
        if (args.removeAll("$HUGE")) {
            QFile rootFs(dir.filePath("linux/rootfs.img"));
            QVERIFY(rootFs.resize(qint64(4) << 30));
        }
        if (args.removeAll("$BADSUM"))
            writeFile(dir.filePath("linux/rootfs.img.sha256"), QByteArray(64, 'a') + "\n");
        const CliResult run =
            runCli(QStringList{"flash", "--images", dir.path(), "--system", "linux", "--dry-run"} + args,
                   env(board));
        QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2").arg(run.code).arg(run.err)));
        const QStringList shown = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), steps.size());
        for (int i = 0; i < steps.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(steps.at(i) + ' '), qPrintable(shown.at(i)));
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY(operationTags(store.path()).isEmpty());
        for (const char *port : {"usb_1-1", "usb_1-2"})
            QVERIFY(operationTags(QDir(store.path()).filePath(QLatin1String(port))).isEmpty());
    }

    void helpAll()
    {
        const CliResult run = runCli({"--help-all"}, env(QString()));
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains(QStringLiteral("Commands: list, info, flash, run, install, boot")));
        const CliResult flash = runCli({"flash", "--help"}, env(QString()));
        QCOMPARE(flash.code, 0);
        for (const char *option : {"--no-low-format", "--watch", "--count", "--log", "serial:"})
            QVERIFY2(flash.out.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(TestCliRules)
#include "tst_clirules.moc"
