// Flashing runs driven through the real views against the simulated board:
// what the board stored must be the source files, byte for byte.
#include "tests/flashing/viewfixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFlashRun : public QObject
{
    Q_OBJECT
private:
    // Clicks need a shown view, and isVisible() is true only below a shown parent, so the tests
    // that compare several views show them all first.
    static void showAll(ViewFixture &f)
    {
        for (TConfigView *view : f.page.views)
            view->show();
    }
    // Records the progress label of `view` whenever the link reports.
    static void recordProgress(ViewFixture &f, TConfigView *view, QStringList *texts)
    {
        auto record = [view, texts] {
            const QString text = view->progressLabel->text();
            // The label is sampled more often than it changes. Empty texts and repeats of the last
            // one are dropped, so the list holds one entry for each step.
            if (!text.isEmpty() && (texts->isEmpty() || texts->constLast() != text))
                *texts << text;
        };
        // Two signals are sampled because a step may send a file or just a command, and each kind
        // has to have a chance of being seen.
        QObject::connect(f.link, &TUsbDevCommand::SendMaxSize, view, record);
        QObject::connect(f.link, &TUsbDevCommand::ReportLog, view, record);
    }

    // A Linux run on the 210 of the bootloader, kernel, command line and root
    // file system.
    static TConfigView *linuxRunWithoutOptions(ViewFixture &f)
    {
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        if (!f.attach() || !f.pickImagesDirectory(lin))
            return nullptr;
        ViewFixture::setOption(lin->lowFormatCheckBox, false);
        ViewFixture::setOption(lin->hdmiCheckBox, false);
        return lin;
    }
    static QString sumOf(const QByteArray &data)
    {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }

private slots:
    // The fullest run: low format, display mode and all six Android images, with the lock state of
    // the other views observed while it goes on.
    void androidOn4412With16GEmmc()
    {
        ViewFixture f(QStringLiteral("4412"), QStringLiteral("16G"));
        showAll(f);
        TConfigView *android = f.view(AndroidView);
        QVERIFY(f.pickImagesDirectory(android));
        QVERIFY(f.attach());
        // The link reports the 4412 as type 6; the views base their rules for a board on this
        // number.
        QCOMPARE(f.link->cpuTypeValue(), 6);
        // The board's eMMC picks the user-data image.
        QCOMPARE(android->userDataKey, QStringLiteral("Android-UserData-16G"));
        const QString userData = android->fileEditFor(QStringLiteral("Android Userdata Image: "))->text();
        QCOMPARE(userData, QDir::toNativeSeparators(f.images.filePath("android/userdata-16g.img")));
        // These three come from the configuration file that was picked, not from defaults, and
        // they decide the first two operations of the run.
        QVERIFY(android->lowFormatCheckBox->isChecked());
        QVERIFY(android->hdmiCheckBox->isChecked());
        QCOMPARE(android->hdmiComboBox->currentText(), QStringLiteral("HDMI720P60"));

        // Every other view is locked while the Android view runs.
        bool othersLocked = false;
        QObject::connect(f.link, &TUsbDevCommand::SendMaxSize, android, [&] {
            // The flag starts afresh at each transfer, so in the end it tells about the last one.
            // If no transfer were announced it would stay false and fail the test.
            othersLocked = true;
            for (TConfigView *other : f.page.views) {
                QPushButton *action = other->runButton ? other->runButton : other->oneKeyBurnButton;
                if (other != android && action->isEnabled())
                    othersLocked = false;
            }
            // The running view has to look busy as well: its action button gives way to the cancel
            // button, the progress bar shows and the options are locked.
            othersLocked = othersLocked && android->cancelButton->isVisible()
                && !android->oneKeyBurnButton->isVisible() && android->progressBar->isVisible()
                && !android->lowFormatCheckBox->isEnabled();
        });
        f.mark();
        QVERIFY(f.runToEnd(android));
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(othersLocked);
        // One lock and one matching unlock. The number tells which view runs: 0 here, 1 in the
        // Linux runs below.
        QCOMPARE(f.page.lockEvents, QStringList({"lock 0", "unlock 0"}));

        const QStringList ops = f.operations();
        // Erasing comes before anything is written, then the display mode, then the files. The
        // low-format command carries no argument but keeps its trailing space.
        QCOMPARE(ops.mid(0, 2), QStringList({"CRVS lfmt ", "CRVS lcdt HDMI720P60"}));
        // The files go out in the order of the view's entries, bootloader first and user data
        // last.
        QCOMPARE(f.announcedTags(),
                 QStringList({"spbt", "kern", "cmdl", "rmdk", "fsig", "fuig"}));
        QCOMPARE(f.board.storedFile("spbt"), f.source("u-boot.bin"));
        QCOMPARE(f.board.storedFile("kern"), f.source("android/zImage"));
        // The command line is sent as bare text. The comparison includes the length, so an added
        // newline or terminator would fail it.
        QCOMPARE(f.board.storedFile("cmdl"),
                 QByteArray("console=ttySAC2,115200 androidboot.console=ttySAC2"));
        QCOMPARE(f.board.storedFile("rmdk"), f.source("android/ramdisk-uboot.img"));
        QCOMPARE(f.board.storedFile("fsig"), f.source("android/system.img"));
        QCOMPARE(f.board.storedFile("fuig"), f.source("android/userdata-16g.img"));

        QCOMPARE(ViewFixture::lastLogLine(android), QStringLiteral("All operations was completed successfully."));
        QVERIFY(android->logTextEdit->toHtml().contains(QStringLiteral("#0000ff")));
        // The HDMI hint stood in the log, so the run began with a separator.
        QVERIFY(ViewFixture::logText(android).split('\n').contains(QString(59, QLatin1Char('-'))));
        // The end of a run must undo the lock in all views, not just in the one that ran.
        for (TConfigView *view : f.page.views) {
            QPushButton *action = view->runButton ? view->runButton : view->oneKeyBurnButton;
            QVERIFY2(action->isEnabled() && action->isVisible(), qPrintable(viewNameForKind(view->viewType)));
            QVERIFY(!view->cancelButton->isVisible());
            QVERIFY(!view->progressBar->isVisible());
            QVERIFY(!view->busy);
        }
        // The board's own messages reached every view.
        QVERIFY(ViewFixture::logText(f.view(UbuntuView)).contains(QStringLiteral("Low Format Succeeded")));
    }

    // Flashes a single file and checks that neither loading a directory nor unlocking after a run
    // brings back entries that the board cannot take.
    void linuxKernelOnlyOn210()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        // The board comes first here, so its rules are already in force when the directory is
        // loaded.
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(lin));
        // The board cannot take a ramdisk; a load does not bring it back.
        QVERIFY(lin->fileEditFor(QStringLiteral("Linux Ramdisk: "))->text().isEmpty());
        QVERIFY(!lin->fileCheckBoxFor(QStringLiteral("Linux Ramdisk: "))->isChecked());
        QVERIFY(!lin->fileCheckBoxFor(QStringLiteral("Linux Ramdisk: "))->isEnabled());
        ViewFixture::setOption(lin->lowFormatCheckBox, false);
        ViewFixture::setOption(lin->hdmiCheckBox, false);
        // Together with the two options above this leaves the kernel as the only ticked step; the
        // ramdisk is off already.
        for (const char *label : {"Linux BootLoader: ", "Kernel CommandLine: ", "Linux RootFs: "})
            ViewFixture::setEntry(lin, QString::fromLatin1(label), false);

        QStringList progress;
        recordProgress(f, lin, &progress);
        f.mark();
        QVERIFY(f.runToEnd(lin));
        QVERIFY(f.dialogs.messages.isEmpty());
        // The total counts the steps that will really run, not the entries of the view, hence 1/1.
        QCOMPARE(progress, QStringList({"Flashing Linux Kernel (Step1/1) ..."}));
        // The announcement gives the size in hexadecimal without a prefix: the kernel's 5000 bytes
        // become 1388.
        QCOMPARE(f.operations(), QStringList({QStringLiteral("CRVS kern %1").arg(5000, 0, 16)}));
        QCOMPARE(f.board.storedFile("kern"), f.source("linux/zImage"));
        QCOMPARE(ViewFixture::lastLogLine(lin), QStringLiteral("All operations was completed successfully."));
        // Unlocking the other views does not hand back what this board cannot take.
        QVERIFY(!f.view(AndroidView)->fileCheckBoxFor(QStringLiteral("Android Ramdisk: "))->isEnabled());
        QVERIFY(!f.view(UbuntuView)->fileEditFor(QStringLiteral("Ubuntu Ramdisk: "))->isEnabled());
        // The counterpart of the two checks above: an entry that the board supports is enabled
        // again after the run.
        QVERIFY(f.view(AndroidView)->fileCheckBoxFor(QStringLiteral("Android Kernel: "))->isEnabled());
    }

    // The running view shows the board's lines once, in colour, like the idle
    // views beside it; markup the board sends stays text.
    void boardLinesShownOnceInEveryView()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        TConfigView *idle = f.view(WinCEView);
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(lin));
        ViewFixture::setOption(lin->lowFormatCheckBox, false);
        ViewFixture::setOption(lin->hdmiCheckBox, false);
        for (const char *label : {"Linux BootLoader: ", "Kernel CommandLine: ", "Linux RootFs: "})
            ViewFixture::setEntry(lin, QString::fromLatin1(label), false);
        // The board's status while it stores the kernel comes with markup.
        QObject::connect(f.link, &TUsbDevCommand::ReportLog, lin, [&f](int, const QString &msg) {
            // The link logs this line when a file has gone out, so the next exchange is the status
            // query. The leading 0 of the reply is the level and does not appear in the log; the
            // rest has to come through as plain text.
            if (msg.startsWith(QLatin1String("Send File completed")))
                f.board.replyAtExchange(f.board.exchangeCount() + 1, "0 <b>Writing</b> kern");
        });
        QVERIFY(f.runToEnd(lin));
        const QStringList lines = ViewFixture::logText(lin).split(QLatin1Char('\n'));
        const QStringList idleLines = ViewFixture::logText(idle).split(QLatin1Char('\n'));
        for (const QString &line : {QStringLiteral("Send File completed, Waitting..."),
                                    QStringLiteral("<b>Writing</b> kern")}) {
            // Counting whole lines catches a view that hears the link twice during its own run,
            // which would print each line two times.
            QCOMPARE(lines.count(line), 1);
            QCOMPARE(idleLines.count(line), 1);
        }
        QCOMPARE(lines.constLast(), QStringLiteral("All operations was completed successfully."));
        QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#0000ff")));
    }

    // Runs the Windows CE view after a pick made from the Android view, which shows that the pick
    // filled this view too.
    void windowsCe()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *wince = f.view(WinCEView);
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(f.view(AndroidView)));   // any view's pick reloads all
        // Without low format the display mode has to be the first operation.
        ViewFixture::setOption(wince->lowFormatCheckBox, false);
        f.mark();
        QVERIFY(f.runToEnd(wince));
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.operations().first(), QStringLiteral("CRVS lcdt HDMI720P60"));
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "celg", "cenk"}));
        QCOMPARE(f.board.storedFile("spbt"), f.source("wince/eboot.nb0"));
        QCOMPARE(f.board.storedFile("celg"), f.source("wince/logo.bmp"));
        QCOMPARE(f.board.storedFile("cenk"), f.source("wince/NK.bin"));
        // The run leaves the operating-system type on the link, which is 3 for this view.
        QCOMPARE(f.link->osTypeValue(), 3);
    }

    // Follows the skip-calibration option from the tick box through the command line to the bytes
    // that the board stores.
    void ubuntuWithSkipCali()
    {
        ViewFixture f(QStringLiteral("5250"));
        showAll(f);
        TConfigView *ubuntu = f.view(UbuntuView);
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(ubuntu));
        QLineEdit *commandLine = ubuntu->fileEditFor(QStringLiteral("Ubuntu CommandLine: "));
        QCOMPARE(commandLine->text(), QStringLiteral("console=ttySAC0 root=/dev/mmcblk0p2 rootwait"));
        QVERIFY(!ubuntu->skipCaliCheckBox->isChecked());
        // Unticked on purpose, so that the tick found further down can only have come from the
        // option. Without that the changed command line would not be sent at all.
        ViewFixture::setEntry(ubuntu, QStringLiteral("Ubuntu CommandLine: "), false);
        ViewFixture::setOption(ubuntu->skipCaliCheckBox, true);
        // The option is added at the end after one space, and the words before it stay as they
        // were.
        QCOMPARE(commandLine->text(),
                 QStringLiteral("console=ttySAC0 root=/dev/mmcblk0p2 rootwait skipcali=y"));
        QVERIFY(ubuntu->fileCheckBoxFor(QStringLiteral("Ubuntu CommandLine: "))->isChecked());
        ViewFixture::setOption(ubuntu->lowFormatCheckBox, false);
        ViewFixture::setOption(ubuntu->hdmiCheckBox, false);
        f.mark();
        QVERIFY(f.runToEnd(ubuntu));
        QVERIFY(f.dialogs.messages.isEmpty());
        // No ramdisk is announced although the 5250 accepts one: support for a step does not add
        // it, only its tick does.
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "kern", "cmdl", "lfsi"}));
        QCOMPARE(f.board.storedFile("cmdl"),
                 QByteArray("console=ttySAC0 root=/dev/mmcblk0p2 rootwait skipcali=y"));
        QCOMPARE(f.board.storedFile("kern"), f.source("ubuntu/zImage"));
        QCOMPARE(f.board.storedFile("lfsi"), f.source("ubuntu/rootfs.img"));
    }

    // Downloads a program to a typed address and runs it. The board then leaves, so success must
    // be settled before the link drops.
    void userBinDownloadAndRun()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *run = f.view(UserBinRunView);
        QVERIFY(f.attach());
        QCOMPARE(run->ramAddressEdit->text(), QStringLiteral("20000000"));
        // Replaces the default that arrived with the board. The operation below must carry the
        // typed 20008000 and not 20000000.
        run->ramAddressEdit->selectAll();
        QTest::keyClicks(run->ramAddressEdit, QStringLiteral("20008000"));
        f.writeImage(QStringLiteral("userbin/led.bin"), 2500);
        f.dialogs.fileAnswers << f.images.filePath("userbin/led.bin");
        QTest::mouseClick(run->browerButtonFor(QStringLiteral("No OS Image: ")), Qt::LeftButton);
        QCOMPARE(run->fileEditFor(QStringLiteral("No OS Image: "))->text(),
                 QDir::toNativeSeparators(f.images.filePath("userbin/led.bin")));

        QStringList progress;
        recordProgress(f, run, &progress);
        bool finishedWhileHeld = false;
        // Records the moment of success: the link is still connected and the view has already
        // logged its closing line. This relies on the view having handled the signal before this
        // slot.
        QObject::connect(f.link, &TUsbDevCommand::SendFinished, run, [&](bool ok) {
            if (ok && f.link->IsConnected() && ViewFixture::lastLogLine(run).startsWith("All operations"))
                finishedWhileHeld = true;
        });
        f.mark();
        QVERIFY(f.runToEnd(run));
        QVERIFY(f.dialogs.messages.isEmpty());
        // Setting the address counts as a step of its own, so one file makes two steps.
        QCOMPARE(progress, QStringList({"Set RAM address of user-bin (Step1/2) ...",
                                        "Downloading and running user-bin (Step2/2) ..."}));
        QCOMPARE(f.operations().first(), QStringLiteral("CRVS abin 20008000"));
        // The run view announces its image as rbin, whereas the install view further down uses
        // ubin.
        QCOMPARE(f.announcedTags(), QStringList({"rbin"}));
        QCOMPARE(f.board.storedFile("rbin"), f.source("userbin/led.bin"));
        QVERIFY(finishedWhileHeld);
        QVERIFY(ViewFixture::logText(run).contains(QStringLiteral("All operations was completed successfully.")));
        // The board leaves the bootloader; the late failure of its status
        // exchange reaches a view that has already finished.
        QVERIFY(QTest::qWaitFor([&] { return !f.link->IsConnected(); }, 5000));
        // Gives a late failure time to arrive. Checked at once, the empty list of messages would
        // prove nothing.
        QTest::qWait(50);
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(run->runButton->isVisible() && run->runButton->isEnabled());
    }

    // Covers the four steps of an installation and their order: erase, address, Hyperload, then
    // the program.
    void userBinInstallWithLowFormatAndHyperload()
    {
        ViewFixture f(QStringLiteral("6410"));
        showAll(f);
        TConfigView *install = f.view(UserBinInstallView);
        QVERIFY(f.attach());
        // This default is left untouched, and the abin operation below has to carry it.
        QCOMPARE(install->ramAddressEdit->text(), QStringLiteral("50000000"));
        f.writeImage(QStringLiteral("userbin/hyperload.bin"), 1300);
        f.writeImage(QStringLiteral("userbin/app.bin"), 2100);
        // Two answers are queued at once and used in order, so the clicks below must come in the
        // same order or the files would be exchanged.
        f.dialogs.fileAnswers << f.images.filePath("userbin/hyperload.bin")
                              << f.images.filePath("userbin/app.bin");
        QTest::mouseClick(install->browerButtonFor(QStringLiteral("Hyperload: ")), Qt::LeftButton);
        QTest::mouseClick(install->browerButtonFor(QStringLiteral("No OS Image: ")), Qt::LeftButton);
        QVERIFY(install->fileCheckBoxFor(QStringLiteral("Hyperload: "))->isChecked());
        ViewFixture::setOption(install->lowFormatCheckBox, true);

        QStringList progress;
        recordProgress(f, install, &progress);
        f.mark();
        QVERIFY(f.runToEnd(install));
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(progress, QStringList({"Low formatting Nand Flash (Step1/4) ...",
                                        "Set RAM address of user-bin (Step2/4) ...",
                                        "Flashing Hyperload (Step3/4) ...",
                                        "Flashing No OS Image (Step4/4) ..."}));
        QCOMPARE(f.operations().mid(0, 2), QStringList({"CRVS lfmt ", "CRVS abin 50000000"}));
        // Hyperload is announced with the tag that the other views use for their bootloaders.
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "ubin"}));
        QCOMPARE(f.board.storedFile("spbt"), f.source("userbin/hyperload.bin"));
        QCOMPARE(f.board.storedFile("ubin"), f.source("userbin/app.bin"));
        QCOMPARE(ViewFixture::lastLogLine(install), QStringLiteral("All operations was completed successfully."));
    }

    // Checks before the start: one message, nothing sent, nothing locked.
    void refusedBeforeTheStart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << int(LinuxView) << "nothing" << "No action.";
        QTest::newRow("no address") << int(UserBinRunView) << "no address"
                                    << "The board's CPU (4412) has no default load address: type the RAM "
                                       "address (hex) to load the user bin at.";
        QTest::newRow("no user bin") << int(UserBinRunView) << "" << "No \"No OS Image: \".";
        QTest::newRow("empty command line") << int(LinuxView) << "empty command line"
                                            << "No kernel command line.";
        QTest::newRow("missing file") << int(AndroidView) << "missing kernel"
                                      << "File not found \"$KERNEL\".";
        QTest::newRow("missing file named with markup") << int(AndroidView) << "markup kernel"
                                                        << "File not found \"$KERNEL\".";
        QTest::newRow("empty file") << int(AndroidView) << "empty kernel"
                                    << "Cannot open file \"$KERNEL\".";
        QTest::newRow("value outside the images directory")
            << int(AndroidView) << "kernel outside"
            << "The value of Android-Kernel in Corvidstone.ini leads outside the images directory: it is "
               "not flashed.";
    }
    void refusedBeforeTheStart()
    {
        QFETCH(int, kind);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        ViewFixture f(QStringLiteral("4412"));
        showAll(f);
        TConfigView *view = f.view(kind);
        QVERIFY(f.attach());
        if (isOsViewKind(kind))
            QVERIFY(f.pickImagesDirectory(view));
        QString kernel = QDir::toNativeSeparators(f.images.filePath("android/zImage"));
        // The board has no default load address: the field starts empty.
        if (view->ramAddressEdit && setup != QLatin1String("no address"))
            QTest::keyClicks(view->ramAddressEdit, QStringLiteral("40008000"));
        if (setup == QLatin1String("nothing")) {
            ViewFixture::setOption(view->lowFormatCheckBox, false);
            ViewFixture::setOption(view->hdmiCheckBox, false);
            for (QCheckBox *check : view->fileCheckBoxes)
                ViewFixture::setEntry(view, check->text(), false);
        } else if (setup == QLatin1String("no address")) {
            view->ramAddressEdit->selectAll();
            QTest::keyClick(view->ramAddressEdit, Qt::Key_Delete);
        } else if (setup == QLatin1String("empty command line")) {
            view->fileEditFor(QStringLiteral("Kernel CommandLine: "))->clear();
            ViewFixture::setEntry(view, QStringLiteral("Kernel CommandLine: "), true);
        } else if (setup == QLatin1String("missing kernel")) {
            QFile::remove(kernel);
        } else if (setup == QLatin1String("markup kernel")) {
            kernel = QDir::toNativeSeparators(f.images.filePath("android/<b>z</b><img src=\"x\">"));
            view->fileEditFor(QStringLiteral("Android Kernel: "))->setText(kernel);
        } else if (setup == QLatin1String("empty kernel")) {
            QFile file(kernel);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (setup == QLatin1String("kernel outside")) {
            QFile ini(f.images.filePath("Corvidstone.ini"));
            QVERIFY(ini.open(QIODevice::ReadWrite));
            const QByteArray text = ini.readAll().replace("android\\zImage", "..\\..\\etc\\passwd");
            QVERIFY(ini.resize(0) && ini.write(text) == text.size());
            ini.close();
            QVERIFY(f.pickImagesDirectory(view));
            // Said on loading, and the entry stays asked for, empty.
            QVERIFY(ViewFixture::logText(view).contains(message));
            QVERIFY(view->fileEditFor(QStringLiteral("Android Kernel: "))->text().isEmpty());
            QVERIFY(view->fileCheckBoxFor(QStringLiteral("Android Kernel: "))->isChecked());
        }
        f.mark();
        QPushButton *button = view->runButton ? view->runButton : view->oneKeyBurnButton;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());   // drawn disabled while the checks run
        QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 3000));
        QCOMPARE(f.dialogs.messages, QStringList(QString(message).replace("$KERNEL", kernel)));
        // Paths come from the configuration file or the user: never markup.
        QCOMPARE(f.dialogs.messageFormats, QList<Qt::TextFormat>{Qt::PlainText});
        QVERIFY(f.operations().isEmpty());
        QVERIFY(f.page.lockEvents.isEmpty());
        QVERIFY(button->isEnabled() && button->isVisible());
        QVERIFY(!view->busy && !view->progressBar->isVisible());
    }

    // A checked step the board cannot take refuses the start: a run that
    // stopped at it would leave the board half-flashed.
    void stepThatCannotStart_data()
    {
        QTest::addColumn<QString>("cpuCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unrecognised board")
            << "" << "The board's CPU is not recognised: it cannot take \"Linux Ramdisk\".";
        QTest::newRow("210 board") << "210" << "The board's CPU (210) cannot take \"Linux Ramdisk\".";
    }
    void stepThatCannotStart()
    {
        QFETCH(QString, cpuCode);
        QFETCH(QString, message);
        ViewFixture f(cpuCode);
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        QVERIFY(f.pickImagesDirectory(lin));
        QVERIFY(f.attach());
        if (!cpuCode.isEmpty()) {
            // What an entry filled before this board's rules arrived looks like.
            QCheckBox *check = lin->fileCheckBoxFor(QStringLiteral("Linux Ramdisk: "));
            check->setEnabled(true);
            lin->fileEditFor(QStringLiteral("Linux Ramdisk: "))->setText(
                QDir::toNativeSeparators(f.images.filePath("linux/ramdisk.img")));
            check->setChecked(true);
        }
        QVERIFY(lin->fileCheckBoxFor(QStringLiteral("Linux Ramdisk: "))->isChecked());
        f.mark();
        QTest::mouseClick(lin->oneKeyBurnButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 3000));
        QCOMPARE(f.dialogs.messages, QStringList(message));
        QVERIFY(f.operations().isEmpty());
        QVERIFY(f.page.lockEvents.isEmpty());
        QVERIFY(!lin->busy && !lin->progressBar->isVisible());
        QVERIFY(lin->oneKeyBurnButton->isVisible() && lin->oneKeyBurnButton->isEnabled());
    }

    // An unrecognised board can take no ramdisk: once a run has switched the
    // entry off, picking the directory again does not tick it back on.
    void unrecognisedBoardKeepsRamdiskOffOnReload()
    {
        // The braces matter: with round brackets the line would declare a function that returns a
        // ViewFixture.
        ViewFixture f{QString()};
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        QVERIFY(f.pickImagesDirectory(lin));
        QVERIFY(f.attach());
        QCOMPARE(f.link->cpuTypeValue(), 0);
        const QString ramdisk = QStringLiteral("Linux Ramdisk: ");
        // With the entry ticked this first run would be refused, as stepThatCannotStart shows, and
        // would never reach the point where the entry is switched off.
        ViewFixture::setEntry(lin, ramdisk, false);
        QVERIFY(f.runToEnd(lin));
        QVERIFY(f.dialogs.messages.isEmpty());
        // Up to the run the entry was available; the end of the run disables it for this board.
        QVERIFY(!lin->fileCheckBoxFor(ramdisk)->isEnabled());

        QVERIFY(f.pickImagesDirectory(lin));
        QVERIFY(!lin->fileCheckBoxFor(ramdisk)->isChecked());
        QVERIFY(!lin->fileCheckBoxFor(ramdisk)->isEnabled());
        QVERIFY(lin->fileEditFor(ramdisk)->text().isEmpty());
        // Sets a new starting point, so the tags below belong to the second run alone.
        f.mark();
        QVERIFY(f.runToEnd(lin));
        QVERIFY(f.dialogs.messages.isEmpty());
        // The second run succeeds without the ramdisk being unticked by hand again.
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "kern", "cmdl", "fsig"}));
        QCOMPARE(ViewFixture::lastLogLine(lin), QStringLiteral("All operations was completed successfully."));
    }

    // The user-data image is chosen for each board: the next board does not
    // get the image of the eMMC size of the board before it.
    void nextBoardGetsItsOwnUserData_data()
    {
        QTest::addColumn<QString>("cpuCode");
        QTest::newRow("5250") << "5250";
        // The CPU is the same as before and only the eMMC size is missing, so the choice of image
        // may not depend on a change of CPU type.
        QTest::newRow("4412 without eMMC line") << "4412";
    }
    void nextBoardGetsItsOwnUserData()
    {
        QFETCH(QString, cpuCode);
        // Declared before the fixture and therefore destroyed after it, so the board outlives the
        // link that talks to it.
        SimulatedBoard next(ViewFixture::boardConfig(cpuCode, QString()));
        ViewFixture f(QStringLiteral("4412"), QStringLiteral("16G"));
        showAll(f);
        TConfigView *android = f.view(AndroidView);
        QLineEdit *userData = android->fileEditFor(QStringLiteral("Android Userdata Image: "));
        QVERIFY(f.pickImagesDirectory(android));
        QVERIFY(f.attach());
        QCOMPARE(userData->text(), QDir::toNativeSeparators(f.images.filePath("android/userdata-16g.img")));

        QVERIFY(f.attachInstead(next));
        // Without an eMMC size the key has no suffix; the -16G of the board before must not
        // linger.
        QCOMPARE(android->userDataKey, QStringLiteral("Android-UserData"));
        QCOMPARE(userData->text(), QDir::toNativeSeparators(f.images.filePath("android/userdata.img")));
        for (QCheckBox *check : android->fileCheckBoxes) {
            // Leaves user data as the only step, which keeps the run short and aimed at the image
            // in question.
            if (check->text() != QLatin1String("Android Userdata Image: "))
                ViewFixture::setEntry(android, check->text(), false);
        }
        ViewFixture::setOption(android->lowFormatCheckBox, false);
        ViewFixture::setOption(android->hdmiCheckBox, false);
        QVERIFY(f.runToEnd(android));
        QVERIFY(f.dialogs.messages.isEmpty());
        // The file is read back from the second board. Asking the fixture's own board would look
        // at the one that was taken away.
        QCOMPARE(next.storedFile("fuig"), f.source("android/userdata.img"));
    }

    // A board whose eMMC size has no user-data key in the file: the start
    // is refused alike whether the directory was picked before or after
    // the board was attached.
    void missingSizedUserDataKey_data()
    {
        QTest::addColumn<bool>("pickFirst");
        QTest::newRow("picked before the board") << true;
        QTest::newRow("picked after the board") << false;
    }
    // Both orders must end in the same state. Otherwise the plain user-data image could stay in
    // the editor in one of them and be flashed to a board of the wrong size.
    void missingSizedUserDataKey()
    {
        QFETCH(bool, pickFirst);
        ViewFixture f(QStringLiteral("4412"), QStringLiteral("8G"));
        showAll(f);
        TConfigView *android = f.view(AndroidView);
        if (pickFirst)
            QVERIFY(f.pickImagesDirectory(android));
        QVERIFY(f.attach());
        if (!pickFirst)
            QVERIFY(f.pickImagesDirectory(android));
        // The key keeps the size although the file has no such line, so the entry is empty and
        // there is no fall-back to the key without a suffix.
        QCOMPARE(android->userDataKey, QStringLiteral("Android-UserData-8G"));
        f.mark();
        QTest::mouseClick(android->oneKeyBurnButton, Qt::LeftButton);
        // The wait also ends when a run starts, so a wrong start shows up in the next check at
        // once and not after three seconds.
        QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty() || android->busy; }, 3000));
        QCOMPARE(f.dialogs.messages, QStringList("No \"Android Userdata Image: \"."));
        QVERIFY(!android->busy);
        QVERIFY(f.operations().isEmpty());
    }

    // The board refuses the second of four steps: the rest is never sent.
    void boardReportsFailureMidway()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(lin));
        ViewFixture::setOption(lin->lowFormatCheckBox, false);
        ViewFixture::setOption(lin->hdmiCheckBox, false);
        int transfers = 0;
        QObject::connect(f.link, &TUsbDevCommand::SendMaxSize, lin, [&] {
            // The counter goes up once for each file. At the second, one exchange ahead is the
            // announcement itself, and the odd reply makes the board appear to refuse it.
            if (++transfers == 2)   // the kernel's announcement is the next exchange
                f.board.replyAtExchange(f.board.exchangeCount() + 1, "x");
        });
        f.mark();
        QVERIFY(f.runToEnd(lin));
        QCOMPARE(f.dialogs.messages, QStringList("An error occurred during flashing."));
        // The kernel was announced and then refused, so its tag is in the list; the two steps
        // after it are not.
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "kern"}));
        QCOMPARE(f.board.storedFile("spbt"), f.source("u-boot.bin"));
        QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY(!ViewFixture::logText(lin).contains(QStringLiteral("All operations")));
        // A failed run has to release the other views just as a successful one does.
        QCOMPARE(f.page.lockEvents, QStringList({"lock 1", "unlock 1"}));
        QVERIFY(f.view(AndroidView)->oneKeyBurnButton->isEnabled());
    }

    // The board goes away during a transfer: every view returns to idle
    // without a message box.
    void boardLostMidSequence()
    {
        ViewFixture f(QStringLiteral("210"));
        showAll(f);
        TConfigView *lin = f.view(LinuxView);
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(lin));
        int transfers = 0;
        QObject::connect(f.link, &TUsbDevCommand::SendMaxSize, lin, [&] {
            if (++transfers == 2)   // the kernel's first data packet
                f.board.loseDeviceAtExchange(f.board.exchangeCount() + 2);
        });
        QVERIFY(f.runToEnd(lin));
        QTest::qWait(50);
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(!f.link->IsConnected());
        QCOMPARE(f.page.lockEvents.constFirst(), QStringLiteral("lock 1"));
        QVERIFY(f.page.lockEvents.contains(QStringLiteral("unlock 1")));
        for (TConfigView *view : f.page.views) {
            QPushButton *action = view->runButton ? view->runButton : view->oneKeyBurnButton;
            QVERIFY(action->isVisible() && action->isEnabled());
            QVERIFY(!view->progressBar->isVisible() && !view->cancelButton->isVisible());
        }
        QVERIFY(!ViewFixture::logText(lin).contains(QStringLiteral("All operations")));
        QVERIFY(!f.board.commandLog().join('\n').contains(QStringLiteral("CRVS cmdl")));
        // The log ends with the step the loss cut, in red; its time counts
        // what the board took of the kernel (nothing), not the file's size.
        const QStringList lines = ViewFixture::logText(lin).split(QLatin1Char('\n'));
        QCOMPARE(lines.constLast(),
                 QStringLiteral("The board was lost during step 4 of 6, \"Linux Kernel\"."));
        QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY2(QRegularExpression(QStringLiteral("^Step 4 of 6 took \\d+\\.\\d s$"))
                     .match(lines.at(lines.size() - 3))
                     .hasMatch(),
                 qPrintable(lines.join(" | ")));
        QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("Flashing took ")));
    }

    // Sum files beside the images, or a list in the images directory: what
    // agrees is flashed and its sum logged; a sum that disagrees, or a sum
    // file that cannot be read as one, refuses the run before anything is
    // sent, naming the file; a list that gives no sum for any image is
    // named in a warning, in its own colour.
    void imageSums_data()
    {
        QTest::addColumn<QStringList>("sumFiles"); // "path=content"; {value}: that image's sum
        QTest::addColumn<QString>("message");      // empty: the run goes through
        QTest::addColumn<QString>("warnedOf");     // the list a warning names
        const QString mismatch =
            QStringLiteral("The SHA-256 of \"$D/%1\" does not match \"$D/%2\": the file is not flashed.");
        const QString malformed =
            QStringLiteral("The sum file \"$D/%1\" is malformed at line %2: \"$D/%3\" is not flashed.");
        QTest::newRow("no sum file") << QStringList() << QString() << QString();
        QTest::newRow("named sum beside")
            << QStringList{"linux/rootfs.img.sha256={linux/rootfs.img}  rootfs.img\n"} << QString()
            << QString();
        QTest::newRow("bare sum beside, upper case")
            << QStringList{"linux/zImage.sha256={^linux/zImage}"} << QString() << QString();
        QTest::newRow("list beside, binary mark")
            << QStringList{"linux/SHA256SUMS={linux/zImage} *zImage\r\n{linux/rootfs.img}  rootfs.img\r\n"}
            << QString() << QString();
        QTest::newRow("list in the images directory")
            << QStringList{"SHA256SUMS={u-boot.bin}  u-boot.bin\n{linux/rootfs.img}  ./linux/rootfs.img\n"
                           "{android/zImage}  android/zImage\n"}
            << QString() << QString();
        QTest::newRow("list naming none of them")
            << QStringList{"SHA256SUMS={linux/zImage}  zImage\n{linux/rootfs.img}  rootfs.img\n"} << QString()
            << QStringLiteral("SHA256SUMS");
        QTest::newRow("empty list beside")
            << QStringList{"linux/SHA256SUMS="} << QString() << QStringLiteral("linux/SHA256SUMS");
        QTest::newRow("sum beside disagrees")
            << QStringList{"linux/rootfs.img.sha256={linux/zImage}  rootfs.img\n"}
            << mismatch.arg("linux/rootfs.img", "linux/rootfs.img.sha256") << QString();
        QTest::newRow("list in the images directory disagrees")
            << QStringList{"SHA256SUMS={linux/rootfs.img}  linux/zImage\n"}
            << mismatch.arg("linux/zImage", "SHA256SUMS") << QString();
        QTest::newRow("one of two sum files disagrees")
            << QStringList{"linux/rootfs.img.sha256={linux/rootfs.img}",
                           "linux/SHA256SUMS={u-boot.bin}  rootfs.img\n"}
            << mismatch.arg("linux/rootfs.img", "linux/SHA256SUMS") << QString();
        QTest::newRow("malformed sum beside")
            << QStringList{"linux/rootfs.img.sha256=not a sum\n"}
            << malformed.arg("linux/rootfs.img.sha256").arg(1).arg("linux/rootfs.img") << QString();
        QTest::newRow("sum beside names another file")
            << QStringList{"linux/zImage.sha256={linux/zImage}  Image\n"}
            << malformed.arg("linux/zImage.sha256").arg(1).arg("linux/zImage") << QString();
        QTest::newRow("malformed list")
            << QStringList{"SHA256SUMS={u-boot.bin}  u-boot.bin\n{linux/zImage}\n"}
            << malformed.arg("SHA256SUMS").arg(2).arg("u-boot.bin") << QString();
    }
    void imageSums()
    {
        QFETCH(QStringList, sumFiles);
        QFETCH(QString, message);
        QFETCH(QString, warnedOf);
        ViewFixture f(QStringLiteral("210"));
        TConfigView *lin = linuxRunWithoutOptions(f);
        QVERIFY(lin);
        static const QRegularExpression placeholder(QStringLiteral("\\{([^}]+)\\}"));
        for (const QString &sumFile : sumFiles) {
            const qsizetype at = sumFile.indexOf(QLatin1Char('='));
            QString content = sumFile.mid(at + 1);
            for (QRegularExpressionMatch m = placeholder.match(content); m.hasMatch();
                 m = placeholder.match(content)) {
                // "{^value}": the sum in upper case.
                const bool upper = m.captured(1).startsWith(QLatin1Char('^'));
                const QString sum = sumOf(f.source(m.captured(1).mid(upper ? 1 : 0)));
                content.replace(m.capturedStart(), m.capturedLength(), upper ? sum.toUpper() : sum);
            }
            QFile file(f.images.filePath(sumFile.left(at)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
        f.mark();
        if (message.isEmpty()) {
            QVERIFY(f.runToEnd(lin));
            QVERIFY(f.dialogs.messages.isEmpty());
            QCOMPARE(f.announcedTags(), QStringList({"spbt", "kern", "cmdl", "fsig"}));
            QCOMPARE(f.board.storedFile("fsig"), f.source("linux/rootfs.img"));
            const QStringList lines = ViewFixture::logText(lin).split(QLatin1Char('\n'));
            for (const char *value : {"u-boot.bin", "linux/zImage", "linux/rootfs.img"}) {
                const QString name = QFileInfo(QString::fromLatin1(value)).fileName();
                QCOMPARE(lines.count(QStringLiteral("SHA-256 of %1: %2").arg(name, sumOf(f.source(value)))),
                         1);
            }
            QCOMPARE(lines.constLast(), QStringLiteral("All operations was completed successfully."));
            const QStringList warnings = lines.filter(QStringLiteral("lists none of the images"));
            QCOMPARE(warnings.size(), warnedOf.isEmpty() ? 0 : 1);
            if (!warnedOf.isEmpty()) {
                QCOMPARE(warnings.constFirst(),
                         QStringLiteral("The sum file \"%1\" lists none of the images flashed: they are not "
                                        "checked against it.")
                             .arg(QDir::toNativeSeparators(f.images.filePath(warnedOf))));
                QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#b35900")));
            }
            return;
        }
        QTest::mouseClick(lin->oneKeyBurnButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 5000));
        const QString expected = QString(message).replace("$D", QDir::toNativeSeparators(f.images.path()));
        QCOMPARE(f.dialogs.messages, QStringList(expected));
        QCOMPARE(f.dialogs.messageFormats, QList<Qt::TextFormat>{Qt::PlainText});
        QVERIFY(QTest::qWaitFor([&] { return !lin->busy; }, 2000));
        QVERIFY(f.operations().isEmpty());
        QVERIFY(f.board.storedFile("spbt").isEmpty() && f.board.storedFile("kern").isEmpty());
        QCOMPARE(ViewFixture::lastLogLine(lin), expected);
        QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY(ViewFixture::logText(lin)
                    .split(QLatin1Char('\n'))
                    .filter(QRegularExpression(QStringLiteral("^SHA-256 of ")))
                    .isEmpty());
        QVERIFY(lin->oneKeyBurnButton->isVisible() && lin->oneKeyBurnButton->isEnabled());
        QVERIFY(!lin->progressBar->isVisible() && !lin->cancelButton->isVisible());
        QCOMPARE(f.page.lockEvents, QStringList({"lock 1", "unlock 1"}));
    }

    // A sum file is a small regular file: a pipe nobody writes, a device
    // that never ends or a file far too large for one is refused at once,
    // naming it, and nothing is sent (a pipe used to hold every run).
    void sumFileThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("sumFile");
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe beside the image") << "linux/rootfs.img.sha256"
                                               << "pipe";
        QTest::newRow("endless device as the list") << "SHA256SUMS"
                                                    << "device";
        QTest::newRow("list of 64 MiB") << "linux/SHA256SUMS"
                                        << "large";
    }
    void sumFileThatIsNoFileIsRefused()
    {
        QFETCH(QString, sumFile);
        QFETCH(QString, kind);
        ViewFixture f(QStringLiteral("210"));
        TConfigView *lin = linuxRunWithoutOptions(f);
        QVERIFY(lin);
        const QString path = f.images.filePath(sumFile);
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QFile large(path);
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(64) << 20));
        }
        // The first image that sum file is looked at for.
        const QString image = kind == "pipe"     ? "linux/rootfs.img"
                              : kind == "device" ? "u-boot.bin"
                                                 : "linux/zImage";
        f.mark();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(lin->oneKeyBurnButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        const QString expected =
            QStringLiteral("The sum file \"%1\" cannot be read as one (a readable file of at most 4 MiB): "
                           "\"%2\" is not flashed.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(f.images.filePath(image)));
        QCOMPARE(f.dialogs.messages, QStringList(expected));
        QVERIFY(QTest::qWaitFor([&] { return !lin->busy; }, 2000));
        QVERIFY(f.operations().isEmpty());
        QCOMPARE(ViewFixture::lastLogLine(lin), expected);
    }

    // Beside the bar, the transfer's rate and time left; nothing once the
    // run is over, and the window's title stays as it was.
    void rateBesideTheProgressBar()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *lin = linuxRunWithoutOptions(f);
        QVERIFY(lin);
        QCOMPARE(lin->findChild<QLabel *>(QStringLiteral("rateLabel")), lin->rateLabel);
        // Under the bar, clear of the widgets around it, and hidden while idle.
        const QRect rate = lin->rateLabel->geometry();
        QVERIFY(lin->rect().contains(rate));
        const QList<QWidget *> around = {lin->progressBar, lin->progressLabel, lin->oneKeyBurnButton,
                                         lin->cancelButton, lin->logTextEdit};
        for (QWidget *other : around)
            QVERIFY2(!rate.intersects(other->geometry()), qPrintable(other->metaObject()->className()));
        QVERIFY(lin->rateLabel->isHidden());
        for (const char *label : {"Linux BootLoader: ", "Kernel CommandLine: ", "Linux RootFs: "})
            ViewFixture::setEntry(lin, QString::fromLatin1(label), false);
        f.writeImage(QStringLiteral("linux/zImage"), 200000);
        f.board.setTransferDelayUs(400);
        const QString title = lin->windowTitle();
        QStringList texts;
        bool shownWithTitle = true;
        QObject::connect(
            f.front, &BoardLink::SendCurrentPos, lin,
            [&] {
                if (!lin->busy)
                    return;
                texts << lin->rateLabel->text();
                shownWithTitle = shownWithTitle && lin->rateLabel->isVisible() && lin->windowTitle() == title;
            },
            Qt::QueuedConnection);
        QVERIFY(f.runToEnd(lin));
        QCOMPARE(f.board.storedFile("kern"), f.source("linux/zImage"));
        QVERIFY(shownWithTitle);
        static const QRegularExpression shown(
            QStringLiteral("^(…|\\d+(\\.\\d)? (B|kB|MB)/s( · \\d+:\\d\\d left)?)$"));
        static const QRegularExpression timed(
            QStringLiteral("^\\d+(\\.\\d)? (B|kB|MB)/s · \\d+:\\d\\d left$"));
        QVERIFY(!texts.isEmpty());
        for (const QString &text : std::as_const(texts))
            QVERIFY2(shown.match(text).hasMatch(), qPrintable(text));
        QVERIFY2(!texts.filter(timed).isEmpty(), qPrintable(texts.join(" | ")));
        QVERIFY(lin->rateLabel->text().isEmpty() && !lin->rateLabel->isVisible());
        QCOMPARE(lin->windowTitle(), title);
    }

    // While the view flashes its action button offers Cancel, which stops
    // the transfer after the packet in hand: the log says which step was
    // cut, in red, with the advice to restart the board last; nothing asks
    // anything, and the next run sends every byte.
    void cancelStopsAfterThePacketInHand()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *lin = linuxRunWithoutOptions(f);
        QVERIFY(lin);
        f.writeImage(QStringLiteral("linux/zImage"), 300000);
        f.board.setTransferDelayUs(200);
        QTest::mouseClick(lin->oneKeyBurnButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return lin->busy; }, 2000));
        QVERIFY(lin->cancelButton->isVisible() && !lin->oneKeyBurnButton->isVisible());
        QCOMPARE(lin->cancelButton->text(), QStringLiteral("Cancel"));
        QVERIFY(QTest::qWaitFor(
            [&] { return f.board.commandLog().contains(QStringLiteral("CRVS kern 493e0")); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return lin->progressBar->value() > 0; }, 5000));
        QTest::mouseClick(lin->cancelButton, Qt::LeftButton);
        const size_t atCancel = f.board.transfers().size();
        QVERIFY(!lin->busy);
        QVERIFY(lin->oneKeyBurnButton->isVisible() && lin->oneKeyBurnButton->isEnabled());
        QVERIFY(!lin->cancelButton->isVisible() && !lin->progressBar->isVisible());
        QTest::qWait(100);
        const auto transfers = f.board.transfers();
        for (size_t i = atCancel; i < transfers.size(); ++i)
            QVERIFY2(transfers[i].in || transfers[i].length < 100, "a data packet after the cancel");
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.board.storedFile("kern").size() < f.source("linux/zImage").size());
        const QStringList lines = ViewFixture::logText(lin).split(QLatin1Char('\n'));
        QCOMPARE(
            lines.mid(lines.size() - 2),
            (QStringList{"Cancelled during step 2 of 4, \"Linux Kernel\": the board holds a partial image.",
                         "To abort the current operation, restart the board."}));
        QVERIFY(lin->logTextEdit->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY(!ViewFixture::logText(lin).contains(QStringLiteral("All operations")));

        f.board.setTransferDelayUs(0);
        f.mark();
        QVERIFY(f.runToEnd(lin));
        QCOMPARE(ViewFixture::lastLogLine(lin), QStringLiteral("All operations was completed successfully."));
        QCOMPARE(f.announcedTags(), QStringList({"spbt", "kern", "cmdl", "fsig"}));
        QCOMPARE(f.board.storedFile("kern"), f.source("linux/zImage"));
        QCOMPARE(f.board.storedFile("fsig"), f.source("linux/rootfs.img"));
    }
};

// As in the other test program, this supplies the QApplication for the widgets, and the moc output
// follows because the class is declared in this file.
QTEST_MAIN(TestFlashRun)
#include "tst_flashrun.moc"
