// The rules of a flashing run: step lists, step-to-command mapping,
// progress texts, the skipcali token and what each CPU family offers.
#include "flashing/flashsteps.h"
#include "flashing/imagesconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTranslator>

#include <functional>
#include <QtTest>

#include <sys/stat.h>

// Lets a BoardCommand be stored in a QVariant, which QTest::addColumn and QFETCH need for the
// command column of stepCalls_data. It has to stand at global scope and before the first use of
// the type as a column.
Q_DECLARE_METATYPE(BoardCommand)

namespace {
// "label|checked|text", where text may name $FULL, $EMPTY, $MISSING, or
// $PIPE, $DIR, $LARGEST (4 GiB - 1, sparse) and $HUGE (4 GiB, sparse).
using EntryList = QStringList;
}

class TestFlashSteps : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString full, empty, missing, locked, pipe, largest, huge;

    QString expand(QString text) const
    {
        return text.replace(QLatin1String("$FULL"), full)
            .replace(QLatin1String("$EMPTY"), empty)
            .replace(QLatin1String("$MISSING"), missing)
            .replace(QLatin1String("$LOCKED"), locked)
            .replace(QLatin1String("$PIPE"), pipe)
            .replace(QLatin1String("$DIR"), dir.path())
            .replace(QLatin1String("$LARGEST"), largest)
            .replace(QLatin1String("$HUGE"), huge);
    }
    SelectionState selection(int kind, const EntryList &entries) const
    {
        SelectionState s;
        s.kind = kind;
        s.hasLowFormat = kind != UserBinRunView;
        s.hasHdmi = isOsViewKind(kind);
        s.hdmiMode = QStringLiteral("HDMI1080P60D");
        s.hasRamAddress = isUserBinViewKind(kind);
        for (const QString &entry : entries) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            s.entries.append({parts.at(0), parts.at(1) == QLatin1String("1"), expand(parts.at(2))});
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        full = dir.filePath(QStringLiteral("image.bin"));
        empty = dir.filePath(QStringLiteral("empty.bin"));
        missing = dir.filePath(QStringLiteral("missing.bin"));
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
        f.close();
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        locked = dir.filePath(QStringLiteral("locked.bin"));
        QFile l(locked);
        QVERIFY(l.open(QIODevice::WriteOnly) && l.write("data") == 4);
        l.close();
        QVERIFY(l.setPermissions(QFileDevice::WriteOwner));
        pipe = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        largest = dir.filePath(QStringLiteral("largest.img"));
        huge = dir.filePath(QStringLiteral("huge.img"));
        QVERIFY(QFile(largest).open(QIODevice::WriteOnly) && QFile::resize(largest, kLargestImageSize));
        QVERIFY(QFile(huge).open(QIODevice::WriteOnly) && QFile::resize(huge, kLargestImageSize + 1));
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("viewName");
        QTest::addColumn<int>("osType");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("entries");
        QTest::newRow("android") << 0 << "androidView" << 0 << "Kernel CommandLine: " << 6;
        QTest::newRow("linux") << 1 << "linuxView" << 2 << "Kernel CommandLine: " << 5;
        QTest::newRow("wince") << 2 << "winCEView" << 3 << "" << 3;
        QTest::newRow("run") << 3 << "nonOSViewRun" << 4 << "" << 1;
        QTest::newRow("install") << 4 << "nonOSViewInstall" << 4 << "" << 2;
        QTest::newRow("ubuntu") << 6 << "ubuntuView" << 2 << "Ubuntu CommandLine: " << 5;
        // The numbering has a gap at 5. Such a kind gets an empty view name and no entries, but
        // still the OS type 4 that the two user bin views have.
        QTest::newRow("no kind 5") << 5 << "" << 4 << "" << 0;
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, viewName);
        QFETCH(int, osType);
        QFETCH(QString, commandLine);
        QFETCH(int, entries);
        QCOMPARE(viewNameForKind(kind), viewName);
        QCOMPARE(targetOsTypeForKind(kind), osType);
        QCOMPARE(commandLineLabelForKind(kind), commandLine);
        QCOMPARE(entryLabelsForKind(kind).size(), entries);
        // An empty label means the kind has no command line. The test is also a guard: the run
        // view has one entry and the install view two, so at(2) would be out of range for them.
        // For the other kinds it fixes the command line as the third entry.
        if (!commandLine.isEmpty())
            QCOMPARE(entryLabelsForKind(kind).at(2), commandLine);
    }

    // Every entry a view shows is sent by a slot on a board that takes them
    // all, and an OS view loads each of its entries from the configuration
    // file exactly once.
    void everyEntryIsSentAndLoadedOnce()
    {
        // Kind 5 is left out because it has no view.
        for (int kind : {AndroidView, LinuxView, WinCEView, UserBinRunView, UserBinInstallView,
                         UbuntuView}) {
            const QStringList labels = entryLabelsForKind(kind);
            for (const QString &label : labels) {
                // CPU 6 is used because it takes both ramdisk and user data. As the rows of
                // stepCalls_data show, CPU 1 would give None for a ramdisk and CPU 8 would give
                // None for user data.
                const StepCall call = stepCall({label, QStringLiteral("arg")}, 6, FlashMode);
                QVERIFY2(call.command != BoardCommand::None, qPrintable(label));
            }
            QStringList loaded;
            for (const ConfigKey &key : configKeysForKind(kind, QStringLiteral("Android-UserData")))
                loaded << key.label;
            // The user bin views load nothing from the configuration file, so for them the
            // expected list is empty although they do show entries.
            QStringList shown = isUserBinViewKind(kind) ? QStringList() : labels;
            // Loading order may differ from display order: for Android the user data is loaded
            // before the root file system but shown after it. Sorting removes that difference, yet
            // a label loaded twice still makes the lists unequal.
            loaded.sort();
            shown.sort();
            QCOMPARE(loaded, shown);
        }
    }

    void stepList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("lowFormat");
        QTest::addColumn<bool>("hdmi");
        QTest::addColumn<QString>("address");
        QTest::addColumn<EntryList>("entries");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("failureArg");
        const EntryList androidAll = {
            "Android BootLoader: |1|$FULL", "Android Kernel: |1|$FULL",
            "Kernel CommandLine: |1|console=ttySAC0", "Android Ramdisk: |1|$FULL",
            "Android RootFs/System Image: |1|$FULL", "Android Userdata Image: |1|$FULL"};
        QTest::newRow("android, everything") << 0 << true << true << "" << androidAll
            << QStringList{"LowFormat", "SetLCDMode", "Android BootLoader: ", "Android Kernel: ",
                           "Kernel CommandLine: ", "Android Ramdisk: ",
                           "Android RootFs/System Image: ", "Android Userdata Image: "}
            << int(StepListFailure::None) << "";
        QTest::newRow("android, low format only") << 0 << true << false << ""
            << EntryList{"Android Kernel: |0|$FULL"} << QStringList{"LowFormat"}
            << int(StepListFailure::None) << "";
        QTest::newRow("linux, kernel only, unchecked files unchecked")
            << 1 << false << false << ""
            << EntryList{"Linux BootLoader: |0|$MISSING", "Linux Kernel: |1|$FULL",
                         "Linux RootFs: |0|"}
            << QStringList{"Linux Kernel: "} << int(StepListFailure::None) << "";
        QTest::newRow("nothing to do") << 1 << false << false << ""
            << EntryList{"Linux Kernel: |0|$FULL"} << QStringList{}
            << int(StepListFailure::NoAction) << "";
        QTest::newRow("run view") << 3 << false << false << "20000000"
            << EntryList{"No OS Image: |1|$FULL"}
            << QStringList{"RAM Address (Download/Loading): 0x", "No OS Image: "}
            << int(StepListFailure::None) << "";
        QTest::newRow("run view without address") << 3 << false << false << ""
            << EntryList{"No OS Image: |1|$FULL"} << QStringList{}
            << int(StepListFailure::NoAddress) << "";
        QTest::newRow("run view without user bin") << 3 << false << false << "20000000"
            << EntryList{"No OS Image: |1|"} << QStringList{}
            << int(StepListFailure::NoPath) << "No OS Image: ";
        QTest::newRow("install, everything") << 4 << true << false << "30000000"
            << EntryList{"Hyperload: |1|$FULL", "No OS Image: |1|$FULL"}
            << QStringList{"LowFormat", "RAM Address (Download/Loading): 0x", "Hyperload: ",
                           "No OS Image: "}
            << int(StepListFailure::None) << "";
        QTest::newRow("empty command line") << 6 << false << false << ""
            << EntryList{"Ubuntu Kernel: |1|$FULL", "Ubuntu CommandLine: |1|"} << QStringList{}
            << int(StepListFailure::NoCommandLine) << "";
        QTest::newRow("missing file, after good steps") << 2 << true << false << ""
            << EntryList{"WinCE6 BootLoader: |1|$FULL", "WinCE6 BootLogo: |1|$MISSING"}
            << QStringList{} << int(StepListFailure::FileNotFound) << "$MISSING";
        QTest::newRow("empty file") << 2 << false << false << ""
            << EntryList{"WinCE6 InstallImage: |1|$EMPTY"} << QStringList{}
            << int(StepListFailure::EmptyFile) << "$EMPTY";
        QTest::newRow("unreadable file") << 1 << false << false << ""
            << EntryList{"Linux Kernel: |1|$LOCKED"} << QStringList{}
            << int(StepListFailure::Unreadable) << "$LOCKED";
        QTest::newRow("command line the board cannot take")
            << 1 << false << false << ""
            << EntryList{"Linux Kernel: |1|$FULL", QStringLiteral("Kernel CommandLine: |1|console=\u4e2d")}
            << QStringList{} << int(StepListFailure::BadCommandLine) << "U+4E2D";
        QTest::newRow("command line with a control character")
            << 1 << false << false << "" << EntryList{"Kernel CommandLine: |1|quiet\x1b]0;x"} << QStringList{}
            << int(StepListFailure::BadCommandLine) << "U+001B";
        QTest::newRow("command line in 8-bit text") << 1 << false << false << ""
            << EntryList{QStringLiteral("Kernel CommandLine: |1|name=caf\u00e9")}
            << QStringList{"Kernel CommandLine: "} << int(StepListFailure::None) << "";
        // Found without opening the file: a pipe would hold the open.
        QTest::newRow("pipe") << 1 << false << false << "" << EntryList{"Linux RootFs: |1|$PIPE"}
                              << QStringList{} << int(StepListFailure::NotRegular) << "$PIPE";
        QTest::newRow("directory") << 1 << false << false << "" << EntryList{"Linux RootFs: |1|$DIR"}
                                   << QStringList{} << int(StepListFailure::IsDirectory) << "$DIR";
        QTest::newRow("largest the board can be told")
            << 1 << false << false << "" << EntryList{"Linux RootFs: |1|$LARGEST"}
            << QStringList{"Linux RootFs: "} << int(StepListFailure::None) << "";
        QTest::newRow("4 GiB") << 1 << false << false << "" << EntryList{"Linux RootFs: |1|$HUGE"}
                               << QStringList{} << int(StepListFailure::TooLarge) << "$HUGE";
    }
    void stepList()
    {
        QFETCH(int, kind);
        QFETCH(bool, lowFormat);
        QFETCH(bool, hdmi);
        QFETCH(QString, address);
        QFETCH(EntryList, entries);
        QFETCH(QStringList, steps);
        QFETCH(int, failure);
        QFETCH(QString, failureArg);
        if (failure == StepListFailure::Unreadable && QFile(locked).open(QIODevice::ReadOnly))
            QSKIP("Running as a user who may read any file");
        SelectionState s = selection(kind, entries);
        s.lowFormat = lowFormat;
        s.hdmi = hdmi;
        s.ramAddress = address;
        const StepList list = buildStepList(s);
        QStringList names;
        for (const FlashStep &step : list.steps)
            names << step.name;
        QCOMPARE(names, steps);
        QCOMPARE(int(list.failure.code), failure);
        QCOMPARE(list.failure.arg, expand(failureArg));
    }

    // Checks what each step carries. The command line is listed before the kernel, so with low
    // format and HDMI on it is step 2 and the kernel step 3. Line ends are removed from the
    // command line without a substitute: the blank left between the two options comes from the
    // input, where it follows the CR LF.
    void stepArguments()
    {
        SelectionState s = selection(0, {"Kernel CommandLine: |1|console=ttySAC0\r\n root=/dev/x\n",
                                          "Android Kernel: |1|$FULL"});
        s.hdmi = true;
        // Differs from the mode the helper fills in, so the check proves that the argument comes
        // from the selection and is not a fixed value.
        s.hdmiMode = QStringLiteral("HDMI720P60");
        s.lowFormat = true;
        const StepList list = buildStepList(s);
        // Must come before the at() calls, which would be out of range on the empty list of a
        // failed build.
        QVERIFY(list.ok());
        QCOMPARE(list.steps.at(0).arg, QStringLiteral("yes"));
        QCOMPARE(list.steps.at(1).arg, QStringLiteral("HDMI720P60"));
        QCOMPARE(list.steps.at(2).arg, QStringLiteral("console=ttySAC0 root=/dev/x"));
        QCOMPARE(list.steps.at(3).arg, full);
    }

    void failureMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("message");
        QTest::newRow("action") << int(StepListFailure::NoAction) << "" << "No action.";
        QTest::newRow("address") << int(StepListFailure::NoAddress) << "" << "No address.";
        QTest::newRow("command line") << int(StepListFailure::NoCommandLine) << ""
                                      << "No kernel command line.";
        QTest::newRow("path") << int(StepListFailure::NoPath) << "No OS Image: "
                              << "No \"No OS Image: \".";
        QTest::newRow("not found") << int(StepListFailure::FileNotFound) << "/x/a.bin"
                                   << "File not found \"/x/a.bin\".";
        QTest::newRow("empty") << int(StepListFailure::EmptyFile) << "/x/a.bin"
                               << "Cannot open file \"/x/a.bin\".";
        QTest::newRow("unreadable") << int(StepListFailure::Unreadable) << "/x/a.bin"
                                    << "Cannot read \"/x/a.bin\": permission denied.";
        QTest::newRow("outside the images") << int(StepListFailure::OutsideImages) << "Linux-Kernel"
                                            << "The value of Linux-Kernel in Corvidstone.ini leads "
                                               "outside the images directory: it is not flashed.";
        QTest::newRow("directory") << int(StepListFailure::IsDirectory) << "/x/a"
                                   << "\"/x/a\" is a directory, not an image file.";
        QTest::newRow("not a file") << int(StepListFailure::NotRegular) << "/x/a.bin"
                                    << "\"/x/a.bin\" is not a regular file: only a file can be flashed.";
        QTest::newRow("too large")
            << int(StepListFailure::TooLarge) << "/x/a.bin"
            << "\"/x/a.bin\" is 4 GiB or larger, more than the board can take: it is not flashed.";
    }
    void failureMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, arg);
        QFETCH(QString, message);
        QCOMPARE(stepListFailureMessage({StepListFailure::Code(code), arg}), message);
    }

    // Maps a step name, CPU and run mode to a command. In these rows run mode 4 flashes and 5 runs
    // without flashing; both matter only for some names, so most rows keep mode 4.
    void stepCalls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cpu");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<BoardCommand>("command");
        QTest::addColumn<bool>("flashIt");
        using C = BoardCommand;
        QTest::newRow("low format") << "LowFormat" << 1 << 4 << C::LowFormat << true;
        QTest::newRow("lcd") << "SetLCDMode" << 1 << 4 << C::SendLcdType << true;
        QTest::newRow("hyperload") << "Hyperload: " << 1 << 4 << C::SendHyperload << true;
        // The boot loaders of the operating systems share one command with Hyperload, whatever
        // their labels.
        QTest::newRow("wince loader") << "WinCE6 BootLoader: " << 2 << 4 << C::SendHyperload << true;
        QTest::newRow("ubuntu loader") << "Ubuntu BootLoader: " << 1 << 4 << C::SendHyperload << true;
        QTest::newRow("command line") << "Ubuntu CommandLine: " << 1 << 4 << C::SendCmdLine << true;
        QTest::newRow("kernel") << "Linux Kernel: " << 0 << 4 << C::SendKernel << true;
        QTest::newRow("ramdisk on 4412") << "Linux Ramdisk: " << 6 << 4 << C::SendRamdisk << true;
        QTest::newRow("ramdisk on 5250") << "Android Ramdisk: " << 7 << 4 << C::SendRamdisk << true;
        // A ramdisk is sent only for a CPU that takes one. On the others the name is known but
        // still gives None, the same result as an unknown name.
        QTest::newRow("ramdisk on 210") << "Ubuntu Ramdisk: " << 1 << 4 << C::None << true;
        QTest::newRow("ramdisk, unknown cpu") << "Linux Ramdisk: " << 0 << 4 << C::None << true;
        QTest::newRow("user data on 4412") << "Android Userdata Image: " << 6 << 4
                                           << C::SendUserDataFs << true;
        QTest::newRow("user data on 3358") << "Android Userdata Image: " << 8 << 4 << C::None << true;
        QTest::newRow("root fs") << "Android RootFs/System Image: " << 1 << 4 << C::SendLinuxFs
                                 << true;
        QTest::newRow("ce logo") << "WinCE6 BootLogo: " << 1 << 4 << C::SendCeLogo << true;
        QTest::newRow("ce nk") << "WinCE6 InstallImage: " << 1 << 4 << C::SendCeNk << true;
        QTest::newRow("user bin, flash") << "No OS Image: " << 1 << 4 << C::SendUserBin << true;
        QTest::newRow("user bin, run") << "No OS Image: " << 1 << 5 << C::SendUserBin << false;
        // For the user bin and its address, a mode other than 4 or 5 gives None, so a wrong mode
        // sends nothing. Steps of other kinds are not tested against this.
        QTest::newRow("user bin, bad mode") << "No OS Image: " << 1 << 3 << C::None << false;
        QTest::newRow("address, run") << "RAM Address (Download/Loading): 0x" << 1 << 5
                                      << C::SendAddrOfUserBin << false;
        QTest::newRow("address, bad mode") << "RAM Address (Download/Loading): 0x" << 1 << 0
                                           << C::None << false;
        QTest::newRow("unknown") << "Linux Logo: " << 1 << 4 << C::None << true;
    }
    void stepCalls()
    {
        QFETCH(QString, name);
        QFETCH(int, cpu);
        QFETCH(int, runMode);
        QFETCH(BoardCommand, command);
        QFETCH(bool, flashIt);
        const StepCall call = stepCall({name, QStringLiteral("arg")}, cpu, runMode);
        QCOMPARE(call.command, command);
        // The argument is passed on unchanged even where the command is None.
        QCOMPARE(call.arg, QStringLiteral("arg"));
        // The flag has a meaning only for the user bin, where it separates flashing from running.
        // In rows with another command the column is just a filler and is not compared.
        if (command == BoardCommand::SendUserBin)
            QCOMPARE(call.flashIt, flashIt);
        // Without a board nothing can be started, so a null pointer has to give false for each
        // command in the table, None included. This also lets the test run with no device
        // attached.
        QCOMPARE(startStepCall(nullptr, call), false);
    }

    // The index counts from 0 but the text counts from 1, and the total is the length of the list:
    // index 1 of three names reads "Step2/3".
    void progressTexts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<QString>("text");
        QTest::newRow("one kernel") << QStringList{"Linux Kernel: "} << 0 << 4
                                    << "Flashing Linux Kernel (Step1/1) ...";
        QTest::newRow("low format") << QStringList{"LowFormat"} << 0 << 4
                                    << "Low formatting Nand Flash (Step1/1) ...";
        QTest::newRow("lcd") << QStringList{"LowFormat", "SetLCDMode"} << 1 << 4
                             << "Set LCD Type (Step2/2) ...";
        // The colon and blank at the end of the label are cut off, while the slash inside it
        // stays. The "x" only fills a place to raise the total.
        QTest::newRow("colon and slash")
            << QStringList{"LowFormat", "Android RootFs/System Image: ", "x"} << 1 << 4
            << "Flashing Android RootFs/System Image (Step2/3) ...";
        QTest::newRow("command line") << QStringList{"a", "Ubuntu CommandLine: "} << 1 << 4
                                      << "Set kernal command line (Step2/2) ...";
        QTest::newRow("address") << QStringList{"RAM Address (Download/Loading): 0x", "No OS Image: "}
                                 << 0 << 5 << "Set RAM address of user-bin (Step1/2) ...";
        // In run mode the user bin has a fixed text. The next row uses the same label in mode 4,
        // where it falls under the general "Flashing" text built from the label.
        QTest::newRow("run user bin")
            << QStringList{"RAM Address (Download/Loading): 0x", "No OS Image: "} << 1 << 5
            << "Downloading and running user-bin (Step2/2) ...";
        QTest::newRow("flash user bin")
            << QStringList{"LowFormat", "RAM Address (Download/Loading): 0x", "Hyperload: ",
                           "No OS Image: "}
            << 3 << 4 << "Flashing No OS Image (Step4/4) ...";
    }
    void progressTexts()
    {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QFETCH(int, runMode);
        QFETCH(QString, text);
        QList<FlashStep> steps;
        for (const QString &name : names)
            steps.append({name, QString()});
        QCOMPARE(actionMessage(steps, index, runMode), text);
    }

    // Reads the state out of a command line. Keep is distinct from Off: it tells the caller to
    // leave the present setting alone.
    void skipCaliReading_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("state");
        QTest::newRow("none") << "console=ttySAC0 root=/dev/mtdblock4" << int(SkipCaliState::Off);
        QTest::newRow("y") << "console=ttySAC0 skipcali=y" << int(SkipCaliState::On);
        QTest::newRow("yes") << "skipcali=yes" << int(SkipCaliState::On);
        QTest::newRow("n first") << "skipcali=n console=ttySAC0" << int(SkipCaliState::Off);
        // Both values occur, and the earlier one wins. The two blanks before it must not disturb
        // the search for tokens.
        QTest::newRow("first token decides") << "a  skipcali=y skipcali=n" << int(SkipCaliState::On);
        QTest::newRow("other value undecided") << "skipcali=maybe" << int(SkipCaliState::Off);
        // Blanks are a command line without the token and so give Off; only a truly empty line
        // gives Keep.
        QTest::newRow("blanks only") << "   " << int(SkipCaliState::Off);
        QTest::newRow("empty keeps") << "" << int(SkipCaliState::Keep);
    }
    void skipCaliReading()
    {
        QFETCH(QString, line);
        QFETCH(int, state);
        QCOMPARE(int(skipCaliFromCommandLine(line)), state);
    }

    // The writer splits the line at blanks, drops the skipcali tokens, joins the rest with single
    // blanks and, when on, appends skipcali=y at the end. Switching on and off again therefore
    // restores a line that had single blanks.
    void skipCaliWriting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("result");
        const QString base = QStringLiteral("console=ttySAC0 root=/dev/mtdblock4");
        QTest::newRow("on") << base << true << base + " skipcali=y";
        QTest::newRow("off again") << base + " skipcali=y" << false << base;
        QTest::newRow("n replaced") << "skipcali=n console=ttySAC0" << true
                                    << "console=ttySAC0 skipcali=y";
        // Once the only token is dropped nothing is left, but the appended text still brings its
        // separating blank, so the result starts with one.
        QTest::newRow("only n") << "skipcali=n" << true << " skipcali=y";
        QTest::newRow("every skipcali token goes") << "skipcali=maybe a skipcali=n" << false << "a";
        QTest::newRow("blank runs collapse") << "a  b   c" << false << "a b c";
        // An empty line is left empty even when switched on, so the option never turns a missing
        // command line into one that holds nothing else.
        QTest::newRow("empty stays empty") << "" << true << "";
    }
    void skipCaliWriting()
    {
        QFETCH(QString, line);
        QFETCH(bool, on);
        QFETCH(QString, result);
        QCOMPARE(commandLineWithSkipCali(line, on), result);
        // Reads the written line back, so that writer and reader agree on the token. Empty lines
        // are left out because they stay empty and read as Keep, which is neither On nor Off.
        if (!line.isEmpty())
            QCOMPARE(skipCaliFromCommandLine(result), on ? SkipCaliState::On : SkipCaliState::Off);
    }

    // A start the board's CPU cannot take names the CPU and the step.
    void refusalMessages_data()
    {
        QTest::addColumn<int>("cpu");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unrecognised CPU") << 0 << int(FlashMode)
                                          << "The board's CPU is not recognised: it cannot take \"Linux Ramdisk\".";
        QTest::newRow("210") << 1 << int(FlashMode) << "The board's CPU (210) cannot take \"Linux Ramdisk\".";
        QTest::newRow("4412 takes it") << 6 << int(FlashMode) << "";
        QTest::newRow("unknown mode") << 6 << 0 << "An error occurred during flashing.";
    }
    void refusalMessages()
    {
        QFETCH(int, cpu);
        QFETCH(int, runMode);
        QFETCH(QString, message);
        const QList<FlashStep> steps = {{"Linux Kernel: ", full}, {"Linux Ramdisk: ", full},
                                        {"No OS Image: ", full}};
        QCOMPARE(stepRefusalMessage(runMode == FlashMode ? steps.mid(0, 2) : steps, cpu, runMode), message);
    }

    // Steps by their stable key and label, whatever their label's shape.
    void stepKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("linux command line") << int(LinuxView) << "Kernel CommandLine: " << "Linux-CommandLine"
                                            << "Kernel CommandLine";
        QTest::newRow("android command line")
            << int(AndroidView) << "Kernel CommandLine: " << "Android-CommandLine" << "Kernel CommandLine";
        QTest::newRow("user data") << int(AndroidView) << "Android Userdata Image: " << "Android-UserData"
                                   << "Android Userdata Image";
        QTest::newRow("low format") << int(LinuxView) << "LowFormat" << "LowFormat" << "LowFormat";
        QTest::newRow("lcd") << int(UbuntuView) << "SetLCDMode" << "LCD-Type" << "SetLCDMode";
        QTest::newRow("address") << int(UserBinRunView) << "RAM Address (Download/Loading): 0x" << "RAM-Address"
                                 << "RAM Address (Download/Loading)";
        QTest::newRow("user bin") << int(UserBinInstallView) << "No OS Image: " << "UserBin" << "No OS Image";
        QTest::newRow("hyperload") << int(UserBinInstallView) << "Hyperload: " << "Hyperload" << "Hyperload";
    }
    void stepKeys()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(stepKey(kind, name), key);
        QCOMPARE(stepLabel(name), label);
    }

    // The refusals the window shows, in Chinese as well.
    void refusalsReadInChinese()
    {
        const QList<std::pair<std::function<QString()>, QString>> messages = {
            {[this] { return stepRefusalMessage({{"Linux Ramdisk: ", full}}, 1, FlashMode); },
             QString::fromUtf8("开发板的 CPU（210）不能接收“Linux Ramdisk”。")},
            {[] { return noDefaultAddressMessage(6); },
             QString::fromUtf8("开发板的 CPU（4412）没有默认加载地址：请输入加载 user bin 的 RAM 地址（十六进制）。")},
            {[] { return outsideImagesMessage("Linux-Kernel"); },
             QString::fromUtf8("Corvidstone.ini 中 Linux-Kernel 的值指向 images 目录之外：不烧写该文件。")},
            {[] { return stepListFailureMessage({StepListFailure::Unreadable, "/a"}); },
             QString::fromUtf8("无法读取“/a”：权限不足。")},
        };
        QTranslator translator;
        QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
        QCoreApplication::installTranslator(&translator);
        const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        for (const auto &[message, chinese] : messages)
            QCOMPARE(message(), chinese);
    }

    void cpuRules_data()
    {
        QTest::addColumn<int>("cpu");
        QTest::addColumn<bool>("hdmi");
        QTest::addColumn<bool>("ramdisk");
        QTest::addColumn<QString>("address");
        QTest::newRow("0 unknown") << 0 << false << false << "";
        QTest::newRow("1 210") << 1 << true << false << "20000000";
        QTest::newRow("2 6410") << 2 << false << false << "50000000";
        QTest::newRow("3 2440") << 3 << false << false << "30000000";
        QTest::newRow("4 2451") << 4 << false << false << "30000000";
        QTest::newRow("5 2416") << 5 << false << false << "30000000";
        QTest::newRow("6 4412") << 6 << true << true << "";
        QTest::newRow("7 5250") << 7 << true << true << "";
        QTest::newRow("8 3358") << 8 << false << false << "";
        QTest::newRow("9 out of range") << 9 << false << false << "";
    }
    void cpuRules()
    {
        QFETCH(int, cpu);
        QFETCH(bool, hdmi);
        QFETCH(bool, ramdisk);
        QFETCH(QString, address);
        QCOMPARE(cpuOffersHdmi(cpu), hdmi);
        QCOMPARE(cpuOffersRamdisk(cpu), ramdisk);
        QCOMPARE(defaultRamAddress(cpu), address);
    }
};

// Creates a QCoreApplication, so the test needs no display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFlashSteps)
#include "tst_flashsteps.moc"
