#include "flashing/flashsteps.h"

#include "boardlink/boardlink.h"
#include "boardlink/boardreply.h"
#include "boardlink/cputype.h"
#include "flashing/imagesconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trView(const char *text)
{
    return QCoreApplication::translate("TConfigView", text);
}
}

// An unknown kind, such as 5, is neither an OS view nor a user-bin view.
bool isOsViewKind(int kind)
{
    return kind == AndroidView || kind == LinuxView || kind == WinCEView || kind == UbuntuView;
}

bool isUserBinViewKind(int kind)
{
    return kind == UserBinRunView || kind == UserBinInstallView;
}

QString viewNameForKind(int kind)
{
    switch (kind) {
    case AndroidView: return QStringLiteral("androidView");
    case LinuxView: return QStringLiteral("linuxView");
    case WinCEView: return QStringLiteral("winCEView");
    case UserBinRunView: return QStringLiteral("nonOSViewRun");
    case UserBinInstallView: return QStringLiteral("nonOSViewInstall");
    case UbuntuView: return QStringLiteral("ubuntuView");
    default: return QString();
    }
}

namespace {
// Every entry of every view kind: a new image kind is one row.
struct EntryRow {
    int kind;
    // Doubles as the step name that fileCommandFor() compares in full, including the closing colon
    // and blank.
    const char *label;
    // Empty for entries that are not loaded from the configuration file; configKeysForKind()
    // leaves them out.
    const char *configKey;
    BoardCommand command;
    EntryRole role;
    // Can differ from the row order: the Android user data is loaded before the root file system
    // but shown after it.
    int loadOrder;
};
using C = BoardCommand;
using R = EntryRole;
// Row order is display order, and also the order of the steps when a selection lists its entries
// that way. Searches take the first matching row, so rows that share a label must share their
// command and whether they are a command line.
const EntryRow entryTable[] = {
    {AndroidView, "Android BootLoader: ", "Android-BootLoader", C::SendHyperload, R::Image, 0},
    {AndroidView, "Android Kernel: ", "Android-Kernel", C::SendKernel, R::Image, 1},
    {AndroidView, "Kernel CommandLine: ", "Android-CommandLine", C::SendCmdLine, R::CommandLine, 2},
    {AndroidView, "Android Ramdisk: ", "Android-RamDisk", C::SendRamdisk, R::Ramdisk, 3},
    {AndroidView, "Android RootFs/System Image: ", "Android-RootFs-InstallImage", C::SendLinuxFs,
     R::Image, 5},
    {AndroidView, kUserDataLabel, kDefaultUserDataKey, C::SendUserDataFs, R::UserData, 4},
    {LinuxView, "Linux BootLoader: ", "Linux-BootLoader", C::SendHyperload, R::Image, 0},
    {LinuxView, "Linux Kernel: ", "Linux-Kernel", C::SendKernel, R::Image, 1},
    {LinuxView, "Kernel CommandLine: ", "Linux-CommandLine", C::SendCmdLine, R::CommandLine, 2},
    {LinuxView, "Linux Ramdisk: ", "Linux-RamDisk", C::SendRamdisk, R::Ramdisk, 3},
    {LinuxView, "Linux RootFs: ", "Linux-RootFs-InstallImage", C::SendLinuxFs, R::Image, 4},
    {WinCEView, "WinCE6 BootLoader: ", "WindowsCE6-Bootloader", C::SendHyperload, R::Image, 0},
    {WinCEView, "WinCE6 BootLogo: ", "WindowsCE6-BootLogo", C::SendCeLogo, R::Image, 1},
    {WinCEView, "WinCE6 InstallImage: ", "WindowsCE6-InstallImage", C::SendCeNk, R::Image, 2},
    {UserBinRunView, kNoOsImageLabel, "", C::SendUserBin, R::UserBin, 0},
    {UserBinInstallView, kHyperloadLabel, "", C::SendHyperload, R::Image, 0},
    {UserBinInstallView, kNoOsImageLabel, "", C::SendUserBin, R::UserBin, 1},
    {UbuntuView, "Ubuntu BootLoader: ", "Ubuntu-BootLoader", C::SendHyperload, R::Image, 0},
    {UbuntuView, "Ubuntu Kernel: ", "Ubuntu-Kernel", C::SendKernel, R::Image, 1},
    {UbuntuView, "Ubuntu CommandLine: ", "Ubuntu-CommandLine", C::SendCmdLine, R::CommandLine, 2},
    {UbuntuView, "Ubuntu Ramdisk: ", "Ubuntu-RamDisk", C::SendRamdisk, R::Ramdisk, 3},
    {UbuntuView, "Ubuntu RootFs: ", "Ubuntu-RootFs-InstallImage", C::SendLinuxFs, R::Image, 4},
};

ViewEntry entryOf(const EntryRow &row)
{
    return {row.kind, QString::fromLatin1(row.label), QString::fromLatin1(row.configKey),
            row.command, row.role, row.loadOrder};
}
}

// The first matching row wins. That is exact for roles a kind has once; for Image, LinuxView gives
// "Linux BootLoader: ", the first of several.
QString entryLabelForRole(int kind, EntryRole role)
{
    for (const EntryRow &row : entryTable) {
        if (row.kind == kind && row.role == role)
            return QString::fromLatin1(row.label);
    }
    return QString();
}

// Keeps the table's order and gives an empty list for an unknown kind.
QList<ViewEntry> entriesForKind(int kind)
{
    QList<ViewEntry> entries;
    for (const EntryRow &row : entryTable) {
        if (row.kind == kind)
            entries.append(entryOf(row));
    }
    return entries;
}

QStringList entryLabelsForKind(int kind)
{
    QStringList labels;
    for (const ViewEntry &entry : entriesForKind(kind))
        labels.append(entry.label);
    return labels;
}

QString commandLineLabelForKind(int kind)
{
    return entryLabelForRole(kind, EntryRole::CommandLine);
}

QString ramdiskLabelForKind(int kind)
{
    return entryLabelForRole(kind, EntryRole::Ramdisk);
}

// These numbers are not the ViewKind values: LinuxView is 1 but gives 2, as does UbuntuView. The
// user-bin kinds fall to the default, 4.
int targetOsTypeForKind(int kind)
{
    switch (kind) {
    case AndroidView: return 0;
    case LinuxView:
    case UbuntuView: return 2;
    case WinCEView: return 3;
    default: return 4;
    }
}

namespace {
// Searches the rows of every kind, because a step does not record which view it came from.
bool isCommandLineLabel(const QString &name)
{
    for (const EntryRow &row : entryTable) {
        if (row.role == EntryRole::CommandLine && name == QLatin1String(row.label))
            return true;
    }
    return false;
}

StepListFailure checkImageFile(const EntryState &entry)
{
    if (entry.text.isEmpty() && !entry.refusedKey.isEmpty())
        return {StepListFailure::OutsideImages, entry.refusedKey};
    if (entry.text.isEmpty())
        return {StepListFailure::NoPath, entry.label};
    // Opening a pipe would wait for a writer: the file's kind comes first.
    switch (imageFileProblem(entry.text)) {
    case ImageFileProblem::None: break;
    case ImageFileProblem::Missing: return {StepListFailure::FileNotFound, entry.text};
    case ImageFileProblem::Directory: return {StepListFailure::IsDirectory, entry.text};
    case ImageFileProblem::NotRegular: return {StepListFailure::NotRegular, entry.text};
    case ImageFileProblem::Empty: return {StepListFailure::EmptyFile, entry.text};
    case ImageFileProblem::TooLarge: return {StepListFailure::TooLarge, entry.text};
    }
    QFile file(entry.text);
    if (!file.open(QIODevice::ReadOnly))
        return {StepListFailure::Unreadable, entry.text};
    return {};
}

// The link sends a command line as 8-bit text: a character beyond that
// would reach the board as "?", and a control character is no part of one.
QString untakeableCharacter(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)
            || c.unicode() > 0xff)
            return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return QString();
}
}

ImageFileProblem imageFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ImageFileProblem::Missing;
    if (info.isDir())
        return ImageFileProblem::Directory;
    if (!info.isFile())
        return ImageFileProblem::NotRegular;
    if (info.size() == 0)
        return ImageFileProblem::Empty;
    if (info.size() > kLargestImageSize)
        return ImageFileProblem::TooLarge;
    return ImageFileProblem::None;
}

QString imageFileProblemMessage(ImageFileProblem problem, const QString &path)
{
    StepListFailure failure{StepListFailure::None, path};
    switch (problem) {
    case ImageFileProblem::None: break;
    case ImageFileProblem::Missing: failure.code = StepListFailure::FileNotFound; break;
    case ImageFileProblem::Directory: failure.code = StepListFailure::IsDirectory; break;
    case ImageFileProblem::NotRegular: failure.code = StepListFailure::NotRegular; break;
    case ImageFileProblem::Empty: failure.code = StepListFailure::EmptyFile; break;
    case ImageFileProblem::TooLarge: failure.code = StepListFailure::TooLarge; break;
    }
    return stepListFailureMessage(failure);
}

StepList buildStepList(const SelectionState &selection)
{
    StepList list;
    auto fail = [&list](StepListFailure failure) {
        list.steps.clear();
        list.failure = failure;
        return list;
    };
    if (selection.hasLowFormat && selection.lowFormat)
        list.steps.append({QString::fromLatin1(kLowFormatStep), QStringLiteral("yes")});
    if (selection.hasHdmi && selection.hdmi)
        list.steps.append({QString::fromLatin1(kSetLcdModeStep), selection.hdmiMode});
    if (selection.hasRamAddress) {
        if (selection.ramAddress.isEmpty())
            return fail({StepListFailure::NoAddress, QString()});
        list.steps.append({QString::fromLatin1(kRamAddressStep), selection.ramAddress});
    }
    const QString commandLineLabel = commandLineLabelForKind(selection.kind);
    for (const EntryState &entry : selection.entries) {
        if (!entry.checked)
            continue;
        if (!commandLineLabel.isEmpty() && entry.label == commandLineLabel) {
            if (entry.text.isEmpty())
                return fail({StepListFailure::NoCommandLine, QString()});
            QString line = entry.text;
            line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            const QString untakeable = untakeableCharacter(line);
            if (!untakeable.isEmpty())
                return fail({StepListFailure::BadCommandLine, untakeable});
            list.steps.append({entry.label, line});
            continue;
        }
        const StepListFailure failure = checkImageFile(entry);
        if (failure.code != StepListFailure::None)
            return fail(failure);
        list.steps.append({entry.label, entry.text});
    }
    if (list.steps.isEmpty())
        return fail({StepListFailure::NoAction, QString()});
    return list;
}

QString stepListFailureMessage(const StepListFailure &failure)
{
    switch (failure.code) {
    case StepListFailure::None: return QString();
    case StepListFailure::NoAction: return trView(QT_TRANSLATE_NOOP("TConfigView", "No action."));
    case StepListFailure::NoAddress: return trView(QT_TRANSLATE_NOOP("TConfigView", "No address."));
    case StepListFailure::NoCommandLine:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "No kernel command line."));
    case StepListFailure::NoPath:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "No \"%1\".")).arg(failure.arg);
    case StepListFailure::FileNotFound:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "File not found \"%1\".")).arg(failure.arg);
    case StepListFailure::EmptyFile:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Cannot open file \"%1\".")).arg(failure.arg);
    case StepListFailure::IsDirectory:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "\"%1\" is a directory, not an image file."))
            .arg(failure.arg);
    case StepListFailure::NotRegular:
        return trView(QT_TRANSLATE_NOOP("TConfigView",
                                        "\"%1\" is not a regular file: only a file can be flashed."))
            .arg(failure.arg);
    case StepListFailure::TooLarge:
        return trView(QT_TRANSLATE_NOOP(
                          "TConfigView",
                          "\"%1\" is 4 GiB or larger, more than the board can take: it is not flashed."))
            .arg(failure.arg);
    case StepListFailure::Unreadable:
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Cannot read \"%1\": permission denied."))
            .arg(failure.arg);
    case StepListFailure::BadCommandLine:
        return trView(
                   QT_TRANSLATE_NOOP("TConfigView",
                                     "The kernel command line holds a character the board cannot take (%1): "
                                     "nothing is sent."))
            .arg(failure.arg);
    case StepListFailure::OutsideImages: return outsideImagesMessage(failure.arg);
    }
    return QString();
}

namespace {
// Finds the command by the step's full name, for example "Ubuntu Kernel: " gives SendKernel. A
// name found in neither the fixed steps nor the table gives None, which keeps a run from starting.
BoardCommand fileCommandFor(const QString &name)
{
    // The steps that are no entry of a view.
    if (name == QLatin1String(kRamAddressStep))
        return BoardCommand::SendAddrOfUserBin;
    if (name == QLatin1String(kLowFormatStep))
        return BoardCommand::LowFormat;
    if (name == QLatin1String(kSetLcdModeStep))
        return BoardCommand::SendLcdType;
    // A label shared by several kinds is sent by the same slot in each.
    for (const EntryRow &row : entryTable) {
        if (name == QLatin1String(row.label))
            return row.command;
    }
    return BoardCommand::None;
}
}

// Used both to check a list before a run and to send each step, so the two agree as long as the
// CPU type and mode stay the same. None means the step cannot be sent to this board in this mode.
StepCall stepCall(const FlashStep &step, int cpuType, int runMode)
{
    // `flashIt` is filled in for every step, but startStepCall() passes it on only with
    // SendUserBin.
    StepCall call{fileCommandFor(step.name), step.arg, runMode == FlashMode};
    const bool knownMode = runMode == FlashMode || runMode == DownloadAndRunMode;
    switch (call.command) {
    case BoardCommand::SendRamdisk:
    case BoardCommand::SendUserDataFs:
        // User data follows the same CPU rule as the ramdisk. With None here, stepsCanStart()
        // turns down the whole list.
        if (!cpuOffersRamdisk(cpuType))
            call.command = BoardCommand::None;
        break;
    case BoardCommand::SendUserBin:
    case BoardCommand::SendAddrOfUserBin:
        // Only the user-bin steps depend on the mode; the others are mapped alike in any mode.
        if (!knownMode)
            call.command = BoardCommand::None;
        break;
    default:
        break;
    }
    return call;
}

QString stepRefusalMessage(const QList<FlashStep> &steps, int cpuType, int runMode)
{
    for (const FlashStep &step : steps) {
        if (stepCall(step, cpuType, runMode).command != BoardCommand::None)
            continue;
        // Only a step some CPU takes is refused for this board's CPU; any
        // other (an unknown mode, a name no slot serves) for itself.
        if (stepCall(step, Cpu4412, runMode).command == BoardCommand::None)
            return trView(QT_TRANSLATE_NOOP("TConfigView", "An error occurred during flashing."));
        if (cpuType == NoCpuType || cpuCodeForType(cpuType).isEmpty())
            return trView(QT_TRANSLATE_NOOP("TConfigView",
                                            "The board's CPU is not recognised: it cannot take \"%1\"."))
                .arg(stepLabel(step.name));
        return trView(QT_TRANSLATE_NOOP("TConfigView", "The board's CPU (%1) cannot take \"%2\"."))
            .arg(cpuCodeForType(cpuType), stepLabel(step.name));
    }
    return QString();
}

QString stepKey(int kind, const QString &stepName)
{
    if (stepName == QLatin1String(kLowFormatStep))
        return QStringLiteral("LowFormat");
    if (stepName == QLatin1String(kSetLcdModeStep))
        return QStringLiteral("LCD-Type");
    if (stepName == QLatin1String(kRamAddressStep))
        return QStringLiteral("RAM-Address");
    if (stepName == QLatin1String(kHyperloadLabel))
        return QStringLiteral("Hyperload");
    if (stepName == QLatin1String(kNoOsImageLabel))
        return QStringLiteral("UserBin");
    for (const EntryRow &row : entryTable) {
        if (row.kind == kind && stepName == QLatin1String(row.label))
            return QString::fromLatin1(row.configKey);
    }
    return stepLabel(stepName);
}

bool commandSendsFile(BoardCommand command)
{
    switch (command) {
    case BoardCommand::None:
    case BoardCommand::LowFormat:
    case BoardCommand::SendLcdType:
    case BoardCommand::SendAddrOfUserBin:
    case BoardCommand::SendCmdLine: return false;
    default: return true;
    }
}

bool stepArgIsFile(const FlashStep &step)
{
    return commandSendsFile(fileCommandFor(step.name));
}

QString stepLabel(const QString &stepName)
{
    QString label = stepName.trimmed();
    // The address step's name runs into the "0x" of its argument.
    if (stepName == QLatin1String(kRamAddressStep))
        label = label.section(QLatin1Char(':'), 0, 0);
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

// True means only that the slot was called. Whether the transfer worked is reported later, or even
// during the call, by the link's SendFinished signal.
bool startStepCall(BoardLink *link, const StepCall &call)
{
    if (!link)
        return false;
    switch (call.command) {
    case BoardCommand::None: return false;
    case BoardCommand::LowFormat: link->LowFormat(); break;
    case BoardCommand::SendLcdType: link->SendLcdType(call.arg); break;
    case BoardCommand::SendAddrOfUserBin: link->SendAddrOfUserBin(call.arg); break;
    case BoardCommand::SendHyperload: link->SendHyperload(call.arg); break;
    case BoardCommand::SendCmdLine: link->SendCmdLine(call.arg); break;
    case BoardCommand::SendKernel: link->SendKernel(call.arg); break;
    case BoardCommand::SendRamdisk: link->SendRamdisk(call.arg); break;
    case BoardCommand::SendUserDataFs: link->SendUserDataFs(call.arg); break;
    case BoardCommand::SendLinuxFs: link->SendLinuxFs(call.arg); break;
    case BoardCommand::SendCeLogo: link->SendCeLogo(call.arg); break;
    case BoardCommand::SendCeNk: link->SendCeNk(call.arg); break;
    case BoardCommand::SendUserBin: link->SendUserBin(call.arg, call.flashIt); break;
    }
    return true;
}

QString actionMessage(const QList<FlashStep> &steps, int index, int runMode)
{
    if (index < 0 || index >= steps.size())
        return QString();
    const QString &name = steps.at(index).name;
    const QString number = QString::number(index + 1);
    const QString total = QString::number(steps.size());
    if (name == QLatin1String(kLowFormatStep))
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Low formatting Nand Flash (Step%1/%2) ..."))
            .arg(number, total);
    if (name == QLatin1String(kSetLcdModeStep))
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Set LCD Type (Step%1/%2) ...")).arg(number, total);
    if (isCommandLineLabel(name))
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Set kernal command line (Step%1/%2) ..."))
            .arg(number, total);
    if (name == QLatin1String(kNoOsImageLabel) && runMode == DownloadAndRunMode)
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Downloading and running user-bin (Step%1/%2) ..."))
            .arg(number, total);
    if (name == QLatin1String(kRamAddressStep))
        return trView(QT_TRANSLATE_NOOP("TConfigView", "Set RAM address of user-bin (Step%1/%2) ..."))
            .arg(number, total);
    QString shown = name;
    shown = shown.remove(QLatin1Char(':')).simplified();
    return trView(QT_TRANSLATE_NOOP("TConfigView", "Flashing %1 (Step%2/%3) ...")).arg(shown, number, total);
}

// The first deciding token wins, so "skipcali=n skipcali=y" gives Off.
SkipCaliState skipCaliFromCommandLine(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return SkipCaliState::Keep;
    const QStringList pieces = commandLine.split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QString token = piece.simplified();
        // "skipcali=y" is ten characters long, so longer values such as "skipcali=yes" count as
        // well.
        if (token.left(10) == QLatin1String("skipcali=y"))
            return SkipCaliState::On;
        if (token.left(10) == QLatin1String("skipcali=n"))
            return SkipCaliState::Off;
    }
    return SkipCaliState::Off;
}

// With `on`, "quiet skipcali=n debug" becomes "quiet debug skipcali=y": the old token goes
// whatever its value, and the new one is put at the end.
QString commandLineWithSkipCali(const QString &commandLine, bool on)
{
    if (commandLine.isEmpty())
        return commandLine;
    QStringList kept;
    for (const QString &piece : commandLine.split(QLatin1Char(' '))) {
        const QString token = piece.simplified();
        // Splitting at single blanks yields empty pieces for repeated blanks; leaving them out
        // joins the rest with one blank each.
        if (!piece.isEmpty() && !token.startsWith(QLatin1String("skipcali=")))
            kept.append(token);
    }
    QString result = kept.join(QLatin1Char(' '));
    if (on)
        result += QLatin1String(" skipcali=y");
    return result;
}

// Wider than cpuOffersRamdisk(): Cpu210 has HDMI but no ramdisk. Types not listed, including 0 for
// no board, offer neither.
bool cpuOffersHdmi(int cpuType)
{
    return cpuType == Cpu210 || cpuType == Cpu4412 || cpuType == Cpu5250;
}

bool cpuOffersRamdisk(int cpuType)
{
    return cpuType == Cpu4412 || cpuType == Cpu5250;
}

QString defaultRamAddress(int cpuType)
{
    switch (cpuType) {
    case Cpu210: return QStringLiteral("20000000");
    case Cpu6410: return QStringLiteral("50000000");
    case Cpu2440:
    case Cpu2451:
    case Cpu2416: return QStringLiteral("30000000");
    default: return QString();
    }
}

QString noDefaultAddressMessage(int cpuType)
{
    if (cpuType == NoCpuType)
        return trView(QT_TRANSLATE_NOOP(
            "TConfigView", "The board's CPU is not recognised, so there is no default load address: "
                           "type the RAM address (hex) to load the user bin at."));
    return trView(QT_TRANSLATE_NOOP(
                      "TConfigView",
                      "The board's CPU (%1) has no default load address: type the RAM address (hex) "
                      "to load the user bin at."))
        .arg(cpuCodeForType(cpuType));
}
