// The configuration views as the user sees them: layout, entries and
// selection, the dialogs, the log, the options and how each board changes them.
#include "tests/flashing/viewfixture.h"

#include "app/startup.h"
#include "settings/appsettings.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

class TestConfigView : public QObject
{
    Q_OBJECT
private:
    // Creates or replaces a file together with its missing parent directories. A failed QVERIFY
    // records the failure but returns from this helper alone, so the calling test goes on to its
    // next statement.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        // QFile::open() creates no directories, so writing images/Corvidstone.ini would fail on a
        // fresh build directory without this step.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

private slots:
    // Gives each view kind the y at which its upper controls start. The user-bin views begin 26
    // pixels lower, at 34 instead of 8, because their row of radio buttons occupies y 8 to 26
    // first.
    void layout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("y0");
        for (int kind : {0, 1, 2, 6})
            QTest::newRow(qPrintable(viewNameForKind(kind))) << kind << 8;
        QTest::newRow("nonOSViewRun") << 3 << 34;
        QTest::newRow("nonOSViewInstall") << 4 << 34;
    }
    // Pins the geometry and the set of controls of each kind. The view is never shown, so hidden
    // controls are told apart with isHidden(), which reports a control's own state; isVisible()
    // would be false for all of them here.
    void layout()
    {
        QFETCH(int, kind);
        QFETCH(int, y0);
        TConfigView view(kind);
        QCOMPARE(view.size(), QSize(691, 653));
        QCOMPARE(view.fileLabels, entryLabelsForKind(kind));
        const QString commandLine = commandLineLabelForKind(kind);
        for (int i = 0; i < view.fileLabels.size(); ++i) {
            // Entries repeat every 58 pixels: 25 for the check box, 25 for the editor row below it
            // and 8 of gap. With y0 = 8 the first check box sits at 93 and its editor at 118, the
            // second pair at 151 and 176; with y0 = 34 the first check box sits at 119.
            const int r = y0 + 85 + 58 * i;
            const bool isCommandLine = view.fileLabels.at(i) == commandLine;
            QCOMPARE(view.fileCheckBoxes.at(i)->text(), view.fileLabels.at(i));
            QCOMPARE(view.fileCheckBoxes.at(i)->geometry(), QRect(8, r, 675, 25));
            // An ordinary editor ends at 28 + 597 = 625, two pixels before its browse button at
            // 627. A command line has no file to browse for, so its editor takes over the button's
            // room and ends at 675.
            QCOMPARE(view.fileEdits.at(i)->geometry(), QRect(28, r + 25, isCommandLine ? 647 : 597, 25));
            QCOMPARE(view.browerButtons.at(i)->geometry(), QRect(627, r + 25, 50, 25));
            QCOMPARE(view.browerButtons.at(i)->isHidden(), isCommandLine);
        }
        // One of the two pointers is null in any given view, as the comparisons further down
        // confirm, so the kind has to be tested before the button is used.
        QPushButton *action = kind == UserBinRunView ? view.runButton : view.oneKeyBurnButton;
        QCOMPARE(action->geometry(), QRect(471, 570, 200, 40));
        // The cancel button has the same rectangle as the action button. A run swaps the two by
        // hiding one and showing the other, so neither may move without the other.
        QCOMPARE(view.cancelButton->geometry(), QRect(471, 570, 200, 40));
        QVERIFY(view.cancelButton->isHidden());
        QCOMPARE(view.logTextEdit->geometry(), QRect(8, 467, 675, 95));
        QVERIFY(view.logTextEdit->isReadOnly());
        QCOMPARE(view.clearLogButton->geometry(), QRect(583, 441, 100, 23));
        QCOMPARE(view.progressBar->geometry(), QRect(8, 592, 440, 16));
        QCOMPARE(view.progressLabel->geometry(), QRect(8, 570, 440, 20));
        QVERIFY(view.progressBar->isHidden() && view.progressLabel->isHidden());
        QCOMPARE(view.selectAllButton->geometry(), QRect(473, y0 + 59, 80, 23));
        QCOMPARE(view.unselectAllButton->geometry(), QRect(558, y0 + 59, 120, 23));
        // The user-bin views still own this button and lay it out, but keep it hidden; the
        // geometry check above therefore holds for them too.
        QCOMPARE(view.selectAllButton->isHidden(), isUserBinViewKind(kind));
        // A control that a kind lacks is a null pointer, not a hidden widget. Code that walks over
        // views of several kinds has to check such members before using them.
        QCOMPARE(view.lowFormatCheckBox != nullptr, kind != UserBinRunView);
        if (view.lowFormatCheckBox)
            QCOMPARE(view.lowFormatCheckBox->geometry(), QRect(8, y0 + 26, 166, 25));
        QCOMPARE(view.runButton != nullptr, kind == UserBinRunView);
        QCOMPARE(view.oneKeyBurnButton != nullptr, kind != UserBinRunView);
        if (isOsViewKind(kind)) {
            QCOMPARE(view.skipCaliCheckBox->geometry(), QRect(182, y0 + 26, 100, 25));
            // The Windows CE view has the box as well but hides it, unlike the user-bin views,
            // where the pointer is null.
            QCOMPARE(view.skipCaliCheckBox->isHidden(), kind == WinCEView);
            QCOMPARE(view.hdmiCheckBox->geometry(), QRect(290, y0 + 26, 196, 25));
            QCOMPARE(view.hdmiComboBox->geometry(), QRect(486, y0 + 29, 166, 19));
            QCOMPARE(view.hdmiComboBox->count(), 22);
            QCOMPARE(view.hdmiComboBox->currentText(), QStringLiteral("HDMI1080P60D"));
            QCOMPARE(view.browerImagesFolderButton->geometry(), QRect(285, y0 + 59, 160, 23));
            QVERIFY(!view.ramAddressEdit && !view.runActionRadioButton);
        } else {
            QVERIFY(!view.skipCaliCheckBox && !view.hdmiCheckBox && !view.browerImagesFolderButton);
            QCOMPARE(view.runActionRadioButton->geometry(), QRect(5, 8, 200, 18));
            QCOMPARE(view.installActionRadioButton->geometry(), QRect(213, 8, 200, 18));
            const QRect label = view.ramAddressLabel->geometry();
            // The label follows the low-format box, which ends at 8 + 166 = 174, after a gap of 8.
            // The run view has no such box, so there the label moves to the left margin.
            QCOMPARE(label.topLeft(), QPoint(kind == UserBinRunView ? 8 : 182, y0 + 26));
            // The label's width is not fixed by this test, so the editor is placed relative to it.
            // QRect::right() is the last pixel inside the rectangle: for a label at x 8 and 50
            // wide it gives 57, the editor starts at 60, and two pixels stay free.
            QCOMPARE(view.ramAddressEdit->geometry(), QRect(label.right() + 3, y0 + 26, 100, 25));
            QCOMPARE(view.ramAddressEdit->toolTip(), QStringLiteral("Image will be loaded here by Hyperload."));
            QCheckBox *noOs = view.fileCheckBoxFor(QStringLiteral("No OS Image: "));
            // A user-bin view has nothing to do without its image, so this entry is ticked from
            // the start and the user cannot untick it.
            QVERIFY(noOs->isChecked() && !noOs->isEnabled());
            QCOMPARE(view.runActionRadioButton->isChecked(), kind == UserBinRunView);
            QCOMPARE(view.installActionRadioButton->isChecked(), kind == UserBinInstallView);
        }
    }

    // The default images directory beside the executable fills every view at
    // construction; the file beside the executable gives only the command line.
    void loadsBesideTheExecutable()
    {
        const QString appDir = applicationDirectory();
        // Views read these files while they are constructed, so leftovers would change what later
        // tests find in a new view. The guard also runs when a QVERIFY leaves the test early.
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(appDir + "Corvidstone.ini");
            QDir(appDir + "images").removeRecursively();
        });
        // No images directory exists beside the executable yet, so this file alone supplies the
        // command line. The skipcali=y in it must tick the matching box, and the carriage return
        // must not end up in the text.
        writeFile(appDir + "Corvidstone.ini", "Linux-CommandLine = noinitrd skipcali=y\r\n");
        {
            TConfigView linuxView(LinuxView);
            QCOMPARE(linuxView.fileEditFor("Kernel CommandLine: ")->text(), QStringLiteral("noinitrd skipcali=y"));
            QVERIFY(linuxView.skipCaliCheckBox->isChecked());
            QVERIFY(linuxView.fileCheckBoxFor("Kernel CommandLine: ")->isChecked());
        }
        // This file must win over the one beside it: its command line has no skipcali=y, so the
        // box ends up clear. The value console=ttySAC0 holds an equals sign of its own, so a line
        // is split at the first one only.
        writeFile(appDir + "images/Corvidstone.ini",
                  "LowFormat = y\r\nLinux-Kernel = linux\\zImage\r\nLinux-CommandLine = console=ttySAC0\r\n");
        {
            TConfigView linuxView(LinuxView);
            // The backslash in the file is accepted as a separator on each platform, and the
            // relative path is resolved against the images directory. No zImage was written, so
            // filling and ticking an entry does not depend on the file being there.
            QCOMPARE(linuxView.fileEditFor("Linux Kernel: ")->text(),
                     QDir::toNativeSeparators(appDir + "images/linux/zImage"));
            QCOMPARE(linuxView.fileEditFor("Kernel CommandLine: ")->text(), QStringLiteral("console=ttySAC0"));
            QVERIFY(!linuxView.skipCaliCheckBox->isChecked());
            QVERIFY(linuxView.fileCheckBoxFor("Linux Kernel: ")->isChecked());
            // The file has no key for this entry, and an entry without a value stays unticked.
            QVERIFY(!linuxView.fileCheckBoxFor("Linux BootLoader: ")->isChecked());
            QVERIFY(linuxView.lowFormatCheckBox->isChecked());
            TConfigView run(UserBinRunView);
            QVERIFY(run.fileEditFor("No OS Image: ")->text().isEmpty());
        }
    }

    // The picked directory's file is gone (a disc taken out) when a board
    // asks for its user-data image: nothing is taken from the directory
    // beside the program, and the log says what is missing.
    void missingPickedConfigurationIsReported()
    {
        const QString appDir = applicationDirectory();
        const auto cleanUp = qScopeGuard([&] { QDir(appDir + "images").removeRecursively(); });
        // A board with a 16G eMMC is needed because its arrival makes the Android view look up
        // another user-data key, and that lookup is what reads the configuration file again.
        ViewFixture f(QStringLiteral("4412"), QStringLiteral("16G"));
        TConfigView *android = f.view(AndroidView);
        android->show();
        QVERIFY(f.pickImagesDirectory(android));
        // A decoy with exactly the key that the board will ask for. If the view fell back to the
        // directory beside the program, this path would show up in the user-data editor.
        writeFile(appDir + "images/Corvidstone.ini", "Android-UserData-16G = beside\\userdata-16g.img\r\n");
        // The order matters: the pick needs the file in place, and the board must be attached only
        // after it has gone.
        QVERIFY(QFile::remove(f.images.filePath("Corvidstone.ini")));
        QVERIFY(f.attach());
        QLineEdit *userData = android->fileEditFor("Android Userdata Image: ");
        QVERIFY2(userData->text().isEmpty(), qPrintable(userData->text()));
        // Entries that were filled while the file still existed keep their values; the failed
        // lookup empties the user-data entry and leaves the kernel alone.
        QCOMPARE(android->fileEditFor("Android Kernel: ")->text(),
                 QDir::toNativeSeparators(f.images.filePath("android/zImage")));
        const QString missing = QStringLiteral("Incorrect directory, Cannot find the file \"Corvidstone.ini\".");
        // The log is split so that the message has to match a whole line. It goes to the log in
        // red and not into a dialog, because attaching a board is no action on the view that a
        // dialog could answer.
        QVERIFY(ViewFixture::logText(android).split('\n').contains(missing));
        QVERIFY(android->logTextEdit->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // Shows that the unselect button inverts the ticks and does not clear them, and that the list
    // of selected labels follows the order of the entries.
    void selection()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *android = f.view(AndroidView);
        android->show();
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(android));
        // Unticking one entry of four makes the inversion visible: bootloader, command line and
        // system image go off and the kernel comes on. A plain clear would leave an empty list.
        ViewFixture::setEntry(android, "Android Kernel: ", false);
        QTest::mouseClick(android->unselectAllButton, Qt::LeftButton);
        // Only enabled entries flip; the board cannot take ramdisk or user data.
        QCOMPARE(android->selectedFiles, QStringList({"Android Kernel: "}));
        QTest::mouseClick(android->selectAllButton, Qt::LeftButton);
        QCOMPARE(android->selectedFiles,
                 QStringList({"Android BootLoader: ", "Android Kernel: ", "Kernel CommandLine: ",
                              "Android RootFs/System Image: "}));
        TConfigView *install = f.view(UserBinInstallView);
        // The image entry is disabled and so keeps its tick through both calls, while Hyperload,
        // empty and unticked at first, goes on and then off again.
        install->unselectAll();
        QCOMPARE(install->selectedFiles, QStringList({"Hyperload: ", "No OS Image: "}));
        install->unselectAll();
        QCOMPARE(install->selectedFiles, QStringList({"No OS Image: "}));
    }

    void browsingForAFile()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *wince = f.view(WinCEView);
        wince->show();
        QLineEdit *logo = wince->fileEditFor("WinCE6 BootLogo: ");
        QVERIFY(logo->text().isEmpty() && !wince->fileCheckBoxFor("WinCE6 BootLogo: ")->isChecked());
        f.dialogs.fileAnswers << QString();   // cancelled
        QTest::mouseClick(wince->browerButtonFor("WinCE6 BootLogo: "), Qt::LeftButton);
        QVERIFY(logo->text().isEmpty());
        // Answers are queued before the click, because the click opens the dialog and takes the
        // next answer at once.
        f.dialogs.fileAnswers << f.images.filePath("wince/logo.bmp");
        QTest::mouseClick(wince->browerButtonFor("WinCE6 BootLogo: "), Qt::LeftButton);
        QCOMPARE(logo->text(), QDir::toNativeSeparators(f.images.filePath("wince/logo.bmp")));
        QVERIFY(wince->fileCheckBoxFor("WinCE6 BootLogo: ")->isChecked());
        // Both clicks opened a dialog, the cancelled one included, so the list holds two titles.
        // The size check below relies on that number.
        QCOMPARE(f.dialogs.dialogTitles, QStringList({"Select File", "Select File"}));
        // The command line's hidden "..." does nothing even when triggered.
        TConfigView *ubuntu = f.view(UbuntuView);
        // click() triggers a button even while it is hidden, which a simulated mouse click cannot
        // be relied on to do.
        ubuntu->browerButtonFor("Ubuntu CommandLine: ")->click();
        QCOMPARE(f.dialogs.dialogTitles.size(), 2);
    }

    // A path typed by hand is meant to be flashed just like one browsed for;
    // emptying the editor drops the entry again.
    void typingAPathChecksItsEntry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("linux kernel") << int(LinuxView) << "Linux Kernel: " << "linux/zImage";
        QTest::newRow("hyperload") << int(UserBinInstallView) << "Hyperload: " << "u-boot.bin";
        QTest::newRow("command line") << int(AndroidView) << "Kernel CommandLine: " << "console=ttySAC0";
    }
    // Types with real key events, since the tick has to follow the user's editing. The last part
    // proves that an entry ticked this way becomes an action and does not merely look selected.
    void typingAPathChecksItsEntry()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, value);
        ViewFixture f(QStringLiteral("210"));
        TConfigView *view = f.view(kind);
        view->show();
        QLineEdit *edit = view->fileEditFor(label);
        QCheckBox *check = view->fileCheckBoxFor(label);
        QVERIFY(edit->text().isEmpty() && !check->isChecked());
        // A command line is used as typed. The other values become full paths to images of the
        // fixture, because prepareActions() refuses a path that does not exist.
        const QString text = label.contains("CommandLine") ? value : f.images.filePath(value);
        QTest::keyClicks(edit, text);
        QVERIFY(check->isChecked());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!check->isChecked());
        QTest::keyClicks(edit, text);
        // No board is attached, so the RAM address is still empty and the image entry has no file;
        // prepareActions() would stop at either. Any existing file will do for the image, and the
        // Linux kernel serves here.
        if (kind == UserBinInstallView) {
            view->ramAddressEdit->setText(QStringLiteral("20000000"));
            view->fileEditFor(QStringLiteral("No OS Image: "))->setText(f.images.filePath("linux/zImage"));
        }
        QVERIFY(view->prepareActions());
        QVERIFY(view->actionNames.contains(label));
    }

    // Goes through a wrong directory, a right one and a cancelled dialog in turn. The global
    // imagesDirectory may change with the right one only.
    void pickingTheImagesDirectory()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *linuxView = f.view(LinuxView);
        linuxView->show();
        QTemporaryDir elsewhere;
        // An existing but empty directory: what makes a choice valid is the configuration file in
        // it, not the directory itself.
        f.dialogs.fileAnswers << elsewhere.path();
        QTest::mouseClick(linuxView->browerImagesFolderButton, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages,
                 QStringList("Incorrect directory, Cannot find the file \"Corvidstone.ini\"."));
        QVERIFY(imagesDirectory.isEmpty());
        QCOMPARE(f.dialogs.dialogTitles, QStringList("Select the images directory from DVD"));
#ifndef Q_OS_WIN
        // With nothing picked yet the dialog starts in the home directory. The check is left out
        // on Windows.
        QCOMPARE(f.dialogs.dialogDirectories, QStringList(QDir::homePath()));
#endif
        // Edited entries of every operating-system view are reloaded; the
        // user-bin views keep theirs.
        f.view(AndroidView)->fileEditFor("Android Kernel: ")->setText("typed");
        f.view(UserBinRunView)->fileEditFor("No OS Image: ")->setText("mine.bin");
        QVERIFY(f.pickImagesDirectory(linuxView));
        // Still the one message from the wrong directory, so the successful pick opened no dialog
        // of its own.
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.view(AndroidView)->fileEditFor("Android Kernel: ")->text(),
                 QDir::toNativeSeparators(f.images.filePath("android/zImage")));
        QCOMPARE(f.view(WinCEView)->fileEditFor("WinCE6 InstallImage: ")->text(),
                 QDir::toNativeSeparators(f.images.filePath("wince/NK.bin")));
        QCOMPARE(f.view(UserBinRunView)->fileEditFor("No OS Image: ")->text(), QStringLiteral("mine.bin"));
        // A cancelled dialog changes nothing.
        f.dialogs.fileAnswers << QString();
        QTest::mouseClick(linuxView->browerImagesFolderButton, Qt::LeftButton);
        QCOMPARE(imagesDirectory, f.images.path());
        QCOMPARE(f.dialogs.messages.size(), 1);
    }

    // Board messages reach every view, errors red; what the board sent is
    // shown as text, never as markup.
    void logLines()
    {
        ViewFixture f(QStringLiteral("210"));
        // The first argument is the level: 1 marks an error and 0 an ordinary line. Emitting the
        // signal by hand needs no attached board.
        emit f.link->ReportLog(1, QStringLiteral("<b>bad</b> & <a href=x>link</a>"));
        emit f.link->ReportLog(0, QStringLiteral("fine"));
        for (TConfigView *view : f.page.views) {
            QCOMPARE(ViewFixture::logText(view), QStringLiteral("<b>bad</b> & <a href=x>link</a>\nfine"));
            const QString html = view->logTextEdit->toHtml();
            QVERIFY(html.contains(QStringLiteral("#ff0000")));
            // In the document's HTML, literal text comes out escaped. An unescaped anchor tag
            // would mean that the message had been inserted as markup.
            QVERIFY(html.contains(QStringLiteral("&lt;a href=x&gt;")) && !html.contains(QStringLiteral("<a ")));
        }
        TConfigView *android = f.view(AndroidView);
        android->show();
        QTest::mouseClick(android->clearLogButton, Qt::LeftButton);
        QVERIFY(ViewFixture::logText(android).isEmpty());
    }

    // A busy board's status lines must not grow the logs without end.
    void logKeepsItsNewestLines()
    {
        ViewFixture f(QStringLiteral("210"));
        for (int i = 1; i <= 2500; ++i)
            emit f.link->ReportLog(0, QStringLiteral("Writing kern to flash %1").arg(i));
        for (TConfigView *view : f.page.views) {
            QTextDocument *log = view->logTextEdit->document();
            // The log holds 2000 lines. After 2500 messages the oldest 500 are gone, so the first
            // line left is number 501.
            QCOMPARE(log->blockCount(), 2000);
            QCOMPARE(log->firstBlock().text(), QStringLiteral("Writing kern to flash 501"));
            QCOMPARE(log->lastBlock().text(), QStringLiteral("Writing kern to flash 2500"));
            // An undo history would hold on to the removed lines and let memory grow in spite of
            // the limit.
            QVERIFY(!log->isUndoAvailable());
        }
    }

    // The hint appears when the option is ticked, unless it is already the last line of the log.
    void hdmiHint()
    {
        ViewFixture f(QStringLiteral("210"));
        const QString hint = QStringLiteral("Hint: To use only the HDMI output, do not connect the LCD.");
        TConfigView *linuxView = f.view(LinuxView);
        linuxView->show();
        ViewFixture::setOption(linuxView->hdmiCheckBox, true);
        // Unticking logs nothing, so the hint is still the last line when the box is ticked again,
        // and one copy remains.
        ViewFixture::setOption(linuxView->hdmiCheckBox, false);
        ViewFixture::setOption(linuxView->hdmiCheckBox, true);
        QCOMPARE(ViewFixture::logText(linuxView), hint);
        QVERIFY(linuxView->logTextEdit->toHtml().contains(QStringLiteral("#008000")));
        // Another line now follows the hint, so the next tick repeats it at the end, where the
        // user looks.
        emit f.link->ReportLog(0, QStringLiteral("something"));
        ViewFixture::setOption(linuxView->hdmiCheckBox, false);
        ViewFixture::setOption(linuxView->hdmiCheckBox, true);
        QCOMPARE(ViewFixture::logText(linuxView), hint + "\nsomething\n" + hint);
        // A configuration file naming an HDMI mode leaves the hint in every
        // operating-system view.
        QVERIFY(f.pickImagesDirectory(linuxView));
        for (int kind : {AndroidView, WinCEView, UbuntuView})
            QCOMPARE(ViewFixture::lastLogLine(f.view(kind)), hint);
    }

    // The box and the command line mirror each other. Typing changes the box but never rewrites
    // the text; clicking the box is what edits the text.
    void skipCaliFollowsTyping()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *linuxView = f.view(LinuxView);
        linuxView->show();
        QLineEdit *line = linuxView->fileEditFor("Kernel CommandLine: ");
        // An empty line: the box checks the entry and writes nothing.
        ViewFixture::setOption(linuxView->skipCaliCheckBox, true);
        QVERIFY(line->text().isEmpty());
        QVERIFY(linuxView->skipCaliCheckBox->isChecked());
        QVERIFY(linuxView->fileCheckBoxFor("Kernel CommandLine: ")->isChecked());
        // The typed line lacks skipcali=y, so the tick disappears with the editing. The double
        // space stays as typed.
        QTest::keyClicks(line, QStringLiteral("console=ttySAC0  quiet"));
        QVERIFY(!linuxView->skipCaliCheckBox->isChecked());
        QCOMPARE(line->text(), QStringLiteral("console=ttySAC0  quiet"));
        QTest::keyClicks(line, QStringLiteral(" skipcali=y"));
        QVERIFY(linuxView->skipCaliCheckBox->isChecked());
        QCOMPARE(line->text(), QStringLiteral("console=ttySAC0  quiet skipcali=y"));
        // Unticking takes the option out and joins the remaining words with single spaces, which
        // also removes the double space typed earlier.
        ViewFixture::setOption(linuxView->skipCaliCheckBox, false);
        QCOMPARE(line->text(), QStringLiteral("console=ttySAC0 quiet"));
    }

    // What each board family changes in the views.
    void boardRules_data()
    {
        QTest::addColumn<QString>("cpuCode");
        QTest::addColumn<bool>("hdmi");
        QTest::addColumn<bool>("ramdisk");
        QTest::addColumn<QString>("address");
        QTest::newRow("210") << "210" << true << false << "20000000";
        QTest::newRow("6410") << "6410" << false << false << "50000000";
        QTest::newRow("2451") << "2451" << false << false << "30000000";
        QTest::newRow("4412") << "4412" << true << true << "";
        QTest::newRow("5250") << "5250" << true << true << "";
        QTest::newRow("3358") << "3358" << false << false << "";
        QTest::newRow("unrecognised") << "" << true << true << "";
    }
    void boardRules()
    {
        QFETCH(QString, cpuCode);
        QFETCH(bool, hdmi);
        QFETCH(bool, ramdisk);
        QFETCH(QString, address);
        ViewFixture f(cpuCode);
        for (TConfigView *view : f.page.views)
            view->show();
        QVERIFY(f.pickImagesDirectory(f.view(AndroidView)));
        QVERIFY(f.attach());
        for (int kind : {AndroidView, LinuxView, WinCEView, UbuntuView}) {
            TConfigView *view = f.view(kind);
            QCOMPARE(view->hdmiCheckBox->isVisible(), hdmi);
            QCOMPARE(view->hdmiComboBox->isVisible(), hdmi);
        }
        const QList<QPair<int, QString>> offered = {{AndroidView, "Android Ramdisk: "},
                                                    {AndroidView, "Android Userdata Image: "},
                                                    {LinuxView, "Linux Ramdisk: "},
                                                    {UbuntuView, "Ubuntu Ramdisk: "}};
        for (const auto &entry : offered) {
            TConfigView *view = f.view(entry.first);
            QCOMPARE(view->fileCheckBoxFor(entry.second)->isEnabled(), ramdisk);
            QCOMPARE(view->fileEditFor(entry.second)->isEnabled(), ramdisk);
            QCOMPARE(view->browerButtonFor(entry.second)->isVisible(), ramdisk);
            if (!ramdisk) {
                QVERIFY(view->fileEditFor(entry.second)->text().isEmpty());
                QVERIFY(!view->fileCheckBoxFor(entry.second)->isChecked());
            }
        }
        QCOMPARE(f.view(UserBinRunView)->ramAddressEdit->text(), address);
        QCOMPARE(f.view(UserBinInstallView)->ramAddressEdit->text(), address);
        // The file checks HDMI on every board; only a board that offers it
        // gets its mode: the user can neither see nor untick a hidden option.
        TConfigView *android = f.view(AndroidView);
        QVERIFY(android->hdmiCheckBox->isChecked());
        for (const auto &entry : offered) {
            if (entry.first == AndroidView)
                ViewFixture::setEntry(android, entry.second, false);
        }
        QVERIFY(android->prepareActions());
        QCOMPARE(android->actionNames.contains(QStringLiteral("SetLCDMode")), hdmi);
    }

    // A typed address survives later boards; untouched fields follow them.
    void typedAddressIsKept()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *run = f.view(UserBinRunView);
        TConfigView *install = f.view(UserBinInstallView);
        run->show();
        QVERIFY(f.attach());
        QCOMPARE(run->ramAddressEdit->text(), QStringLiteral("20000000"));
        QCOMPARE(install->ramAddressEdit->text(), QStringLiteral("20000000"));
        // Key events mark the editor as modified, which setText() does not. That difference
        // separates a typed address from a default that may be replaced.
        run->ramAddressEdit->selectAll();
        QTest::keyClicks(run->ramAddressEdit, QStringLiteral("21000000"));
        // CPU type 2 brings the 50000000 that the 6410 row of boardRules expects. The run view
        // holds typed text and ignores it; the install view takes it.
        f.link->SetCpuType(2);   // as the link announces the next board
        QCOMPARE(run->ramAddressEdit->text(), QStringLiteral("21000000"));
        QCOMPARE(install->ramAddressEdit->text(), QStringLiteral("50000000"));
    }

    // A board whose CPU has no default load address leaves the field empty
    // with a hint, and the start asks for an address instead of sending a
    // placeholder; a board with one fills the field again.
    void boardWithoutDefaultAddress()
    {
        ViewFixture f(QStringLiteral("4412"), QStringLiteral("16G"));
        TConfigView *run = f.view(UserBinRunView);
        run->show();
        QVERIFY(f.attach());
        QVERIFY(run->ramAddressEdit->text().isEmpty());
        QCOMPARE(run->ramAddressEdit->placeholderText(), QStringLiteral("hex address"));
        QVERIFY(!run->prepareActions());
        QCOMPARE(f.dialogs.messages,
                 QStringList("The board's CPU (4412) has no default load address: type the RAM address "
                             "(hex) to load the user bin at."));
        f.link->SetCpuType(1);
        QCOMPARE(run->ramAddressEdit->text(), QStringLiteral("20000000"));
        QVERIFY(run->ramAddressEdit->placeholderText().isEmpty());
    }

    // A click asks the page to switch and records the view's name; the page of the fixture shows
    // nothing by itself, so the test shows the views.
    void radioButtonsSwitchViews()
    {
        ViewFixture f(QStringLiteral("210"));
        TConfigView *run = f.view(UserBinRunView);
        TConfigView *install = f.view(UserBinInstallView);
        run->show();
        QTest::mouseClick(run->installActionRadioButton, Qt::LeftButton);
        QCOMPARE(f.page.switches, QStringList("nonOSViewInstall"));
        QVERIFY(run->installActionRadioButton->isChecked() && !run->runActionRadioButton->isChecked());
        install->show();
        // A view that was left keeps the other view's button checked. This call, made when a view
        // is shown again, sets the pair back to the view's own kind.
        install->updateActionRadioButtons();
        QVERIFY(install->installActionRadioButton->isChecked());
        QTest::mouseClick(install->runActionRadioButton, Qt::LeftButton);
        // A second click on the button that is already checked still asks for the switch, hence
        // the repeated name in the list.
        QTest::mouseClick(install->runActionRadioButton, Qt::LeftButton);
        QCOMPARE(f.page.switches, QStringList({"nonOSViewInstall", "nonOSViewRun", "nonOSViewRun"}));
        QVERIFY(install->runActionRadioButton->isChecked() && !install->installActionRadioButton->isChecked());
        run->updateActionRadioButtons();
        QVERIFY(run->runActionRadioButton->isChecked() && !run->installActionRadioButton->isChecked());
    }

    // The action buttons keep their fixed size and large type; their texts
    // must still be readable in full, in either language.
    void actionTextsFit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("chinese");
        for (bool chinese : {false, true}) {
            for (int kind : {0, 1, 2, 3, 4, 6})
                QTest::newRow(qPrintable(viewNameForKind(kind) + (chinese ? "-cn" : ""))) << kind << chinese;
        }
    }
    void actionTextsFit()
    {
        QFETCH(int, kind);
        QFETCH(bool, chinese);
        QTranslator translator;
        // The translation is a build product found through an environment variable. Without it the
        // Chinese rows are skipped and the English ones still run.
        if (chinese && !translator.load(qEnvironmentVariable("TESSALINK_BIN_DIR") + QStringLiteral("/language-cn.qm")))
            QSKIP("no compiled translation");
        const QFont oldFont = QApplication::font();
        // Declared after the translator, so it runs before the translator is destroyed. Font and
        // translator are application-wide and would otherwise affect later tests.
        auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&translator);
            QApplication::setFont(oldFont);
        });
        // Font and translator must be in place before the view is constructed, since it fetches
        // its texts then.
        QApplication::setFont(applicationFont(10));
        if (chinese)
            QCoreApplication::installTranslator(&translator);
        TConfigView view(kind);
        view.show();
        for (QPushButton *button : {view.runButton, view.oneKeyBurnButton, view.cancelButton}) {
            if (!button)
                continue;
            // A style sheet's font is applied when the widget is polished; measured earlier, the
            // text would be judged in the wrong size.
            button->ensurePolished();
            // For a button 200 pixels wide this leaves 190 for the text.
            const int room = button->width() - 2 * 5;   // the sheet's padding
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= room,
                     qPrintable(button->text()));
            // Keeps the text from being made to fit by shrinking it: the type may not drop below
            // 12 points.
            QVERIFY(button->font().pointSize() >= 12);
            QCOMPARE(button->geometry(), QRect(471, 570, 200, 40));
        }
    }

    void chineseTexts()
    {
        const QString qm = qEnvironmentVariable("TESSALINK_BIN_DIR") + QStringLiteral("/language-cn.qm");
        QTranslator translator;
        if (!translator.load(qm))
            QSKIP("no compiled translation");
        QCoreApplication::installTranslator(&translator);
        TConfigView android(AndroidView);
        TConfigView run(UserBinRunView);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(android.oneKeyBurnButton->text(), QStringLiteral("开始烧写"));
        QCOMPARE(android.cancelButton->text(), QStringLiteral("取消"));
        QCOMPARE(android.selectAllButton->text(), QStringLiteral("全选"));
        QCOMPARE(android.unselectAllButton->text(), QStringLiteral("反选"));
        QCOMPARE(android.clearLogButton->text(), QStringLiteral("清除"));
        QCOMPARE(run.runButton->text(), QStringLiteral("下载并运行"));
        // Entry labels are identifiers and stay as they are.
        QCOMPARE(android.fileCheckBoxes.at(0)->text(), QStringLiteral("Android BootLoader: "));
        QCOMPARE(android.lowFormatCheckBox->text(), QStringLiteral("Low format flash"));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConfigView)
#include "tst_configview.moc"
