#include "flashing/flashsteps.h"

#include "boardlink/boardlink.h"
#include "boardlink/cputype.h"

#include <QCoreApplication>
#include <QFile>

namespace {
QString trView(const char *text)
{
    return QCoreApplication::translate("TConfigView", text);
}
}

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

QStringList entryLabelsForKind(int kind)
{
    switch (kind) {
    case AndroidView:
        return {QStringLiteral("Android BootLoader: "), QStringLiteral("Android Kernel: "),
                QStringLiteral("Kernel CommandLine: "), QStringLiteral("Android Ramdisk: "),
                QStringLiteral("Android RootFs/System Image: "), QString::fromLatin1(kUserDataLabel)};
    case LinuxView:
        return {QStringLiteral("Linux BootLoader: "), QStringLiteral("Linux Kernel: "),
                QStringLiteral("Kernel CommandLine: "), QStringLiteral("Linux Ramdisk: "),
                QStringLiteral("Linux RootFs: ")};
    case WinCEView:
        return {QStringLiteral("WinCE6 BootLoader: "), QStringLiteral("WinCE6 BootLogo: "),
                QStringLiteral("WinCE6 InstallImage: ")};
    case UserBinRunView:
        return {QString::fromLatin1(kNoOsImageLabel)};
    case UserBinInstallView:
        return {QString::fromLatin1(kHyperloadLabel), QString::fromLatin1(kNoOsImageLabel)};
    case UbuntuView:
        return {QStringLiteral("Ubuntu BootLoader: "), QStringLiteral("Ubuntu Kernel: "),
                QStringLiteral("Ubuntu CommandLine: "), QStringLiteral("Ubuntu Ramdisk: "),
                QStringLiteral("Ubuntu RootFs: ")};
    default:
        return {};
    }
}

QString commandLineLabelForKind(int kind)
{
    if (kind == AndroidView || kind == LinuxView)
        return QStringLiteral("Kernel CommandLine: ");
    if (kind == UbuntuView)
        return QStringLiteral("Ubuntu CommandLine: ");
    return QString();
}

QString ramdiskLabelForKind(int kind)
{
    switch (kind) {
    case AndroidView: return QStringLiteral("Android Ramdisk: ");
    case LinuxView: return QStringLiteral("Linux Ramdisk: ");
    case UbuntuView: return QStringLiteral("Ubuntu Ramdisk: ");
    default: return QString();
    }
}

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
bool isCommandLineLabel(const QString &name)
{
    return name == QLatin1String("Kernel CommandLine: ")
        || name == QLatin1String("Ubuntu CommandLine: ");
}

StepListFailure checkImageFile(const EntryState &entry)
{
    if (entry.text.isEmpty())
        return {StepListFailure::NoPath, entry.label};
    QFile file(entry.text);
    if (!file.open(QIODevice::ReadOnly))
        return {StepListFailure::FileNotFound, entry.text};
    if (file.size() == 0)
        return {StepListFailure::EmptyFile, entry.text};
    return {};
}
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
    case StepListFailure::NoAction: return trView("No action.");
    case StepListFailure::NoAddress: return trView("No address.");
    case StepListFailure::NoCommandLine: return trView("No kernel command line.");
    case StepListFailure::NoPath: return trView("No \"%1\".").arg(failure.arg);
    case StepListFailure::FileNotFound: return trView("File not found \"%1\".").arg(failure.arg);
    case StepListFailure::EmptyFile: return trView("Cannot open file \"%1\".").arg(failure.arg);
    }
    return QString();
}

namespace {
BoardCommand fileCommandFor(const QString &name)
{
    static const QList<QPair<QStringList, BoardCommand>> table = {
        {{QStringLiteral("Android BootLoader: "), QStringLiteral("Linux BootLoader: "),
          QStringLiteral("Ubuntu BootLoader: "), QStringLiteral("WinCE6 BootLoader: "),
          QString::fromLatin1(kHyperloadLabel)},
         BoardCommand::SendHyperload},
        {{QStringLiteral("Kernel CommandLine: "), QStringLiteral("Ubuntu CommandLine: ")},
         BoardCommand::SendCmdLine},
        {{QStringLiteral("Android Kernel: "), QStringLiteral("Linux Kernel: "),
          QStringLiteral("Ubuntu Kernel: ")},
         BoardCommand::SendKernel},
        {{QStringLiteral("Android Ramdisk: "), QStringLiteral("Linux Ramdisk: "),
          QStringLiteral("Ubuntu Ramdisk: ")},
         BoardCommand::SendRamdisk},
        {{QString::fromLatin1(kUserDataLabel)}, BoardCommand::SendUserDataFs},
        {{QStringLiteral("Android RootFs/System Image: "), QStringLiteral("Linux RootFs: "),
          QStringLiteral("Ubuntu RootFs: ")},
         BoardCommand::SendLinuxFs},
        {{QStringLiteral("WinCE6 BootLogo: ")}, BoardCommand::SendCeLogo},
        {{QStringLiteral("WinCE6 InstallImage: ")}, BoardCommand::SendCeNk},
        {{QString::fromLatin1(kNoOsImageLabel)}, BoardCommand::SendUserBin},
        {{QString::fromLatin1(kRamAddressStep)}, BoardCommand::SendAddrOfUserBin},
        {{QString::fromLatin1(kLowFormatStep)}, BoardCommand::LowFormat},
        {{QString::fromLatin1(kSetLcdModeStep)}, BoardCommand::SendLcdType},
    };
    for (const auto &row : table) {
        if (row.first.contains(name))
            return row.second;
    }
    return BoardCommand::None;
}
}

StepCall stepCall(const FlashStep &step, int cpuType, int runMode)
{
    StepCall call{fileCommandFor(step.name), step.arg, runMode == FlashMode};
    const bool knownMode = runMode == FlashMode || runMode == DownloadAndRunMode;
    switch (call.command) {
    case BoardCommand::SendRamdisk:
    case BoardCommand::SendUserDataFs:
        if (!cpuOffersRamdisk(cpuType))
            call.command = BoardCommand::None;
        break;
    case BoardCommand::SendUserBin:
    case BoardCommand::SendAddrOfUserBin:
        if (!knownMode)
            call.command = BoardCommand::None;
        break;
    default:
        break;
    }
    return call;
}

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
        return trView("Low formatting Nand Flash (Step%1/%2) ...").arg(number, total);
    if (name == QLatin1String(kSetLcdModeStep))
        return trView("Set LCD Type (Step%1/%2) ...").arg(number, total);
    if (isCommandLineLabel(name))
        return trView("Set kernal command line (Step%1/%2) ...").arg(number, total);
    if (name == QLatin1String(kNoOsImageLabel) && runMode == DownloadAndRunMode)
        return trView("Downloading and running user-bin (Step%1/%2) ...").arg(number, total);
    if (name == QLatin1String(kRamAddressStep))
        return trView("Set RAM address of user-bin (Step%1/%2) ...").arg(number, total);
    QString shown = name;
    shown = shown.remove(QLatin1Char(':')).simplified();
    return trView("Flashing %1 (Step%2/%3) ...").arg(shown, number, total);
}

SkipCaliState skipCaliFromCommandLine(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return SkipCaliState::Keep;
    const QStringList pieces = commandLine.split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QString token = piece.simplified();
        if (token.left(10) == QLatin1String("skipcali=y"))
            return SkipCaliState::On;
        if (token.left(10) == QLatin1String("skipcali=n"))
            return SkipCaliState::Off;
    }
    return SkipCaliState::Off;
}

QString commandLineWithSkipCali(const QString &commandLine, bool on)
{
    if (commandLine.isEmpty())
        return commandLine;
    QStringList kept;
    for (const QString &piece : commandLine.split(QLatin1Char(' '))) {
        const QString token = piece.simplified();
        if (!piece.isEmpty() && !token.startsWith(QLatin1String("skipcali=")))
            kept.append(token);
    }
    QString result = kept.join(QLatin1Char(' '));
    if (on)
        result += QLatin1String(" skipcali=y");
    return result;
}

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
    case Cpu4412: return QStringLiteral("4412-userbin-default-addr-should be here");
    case Cpu5250: return QStringLiteral("5250-userbin-default-addr-should be here");
    case Cpu3358: return QStringLiteral("3358-userbin-default-addr-should be here");
    default: return QString();
    }
}
