#include "cli/clicommand.h"

#include "boardlink/boardlink.h"
#include "flashing/flashselection.h"
#include "flashing/imagesconfig.h"
#include "mainwindow/connectionstatus.h"
#include "process/terminationsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Without --wait a board already attached still takes a poll or two to be
// found and to report its hardware information.
const int kDefaultWaitSeconds = 3;

void printErr(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void printOut(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

int viewKindForSystem(const QString &system)
{
    if (system == QLatin1String("android"))
        return AndroidView;
    if (system == QLatin1String("wince"))
        return WinCEView;
    if (system == QLatin1String("linux"))
        return LinuxView;
    if (system == QLatin1String("ubuntu"))
        return UbuntuView;
    return -1;
}

QStringList listValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &value : parser.values(option))
        names += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return names;
}

void printSteps(const QList<FlashStep> &steps)
{
    for (int i = 0; i < steps.size(); ++i)
        printOut(QStringLiteral("%1. %2 %3").arg(i + 1).arg(steps.at(i).name.trimmed(), steps.at(i).arg));
}

// Builds the steps of the selection; on a problem says so and gives the code.
int stepsOf(const SelectionState &selection, QList<FlashStep> &steps)
{
    const StepList list = buildStepList(selection);
    if (!list.ok()) {
        printErr(stepListFailureMessage(list.failure));
        return ExitFileProblem;
    }
    steps = list.steps;
    return ExitOk;
}

int runSteps(CliSession &session, const QList<FlashStep> &steps, int kind, int mode)
{
    if (!FlashSequence::stepsCanStart(steps, session.link()->cpuTypeValue(), mode)) {
        session.error(QCoreApplication::translate("TConfigView", "An error occurred during flashing."));
        return ExitBoardFailed;
    }
    return session.run(steps, kind, mode);
}

}

int usageError(const QString &text)
{
    printErr(QStringLiteral("tessalink-cli: %1\nTry 'tessalink-cli --help'.").arg(text));
    return ExitUsage;
}

CliCommand::CliCommand(QCommandLineParser &p, const CliOptions &o, CliSession::OutputStyle s,
                       TerminationSignals &stop)
    : parser(p), opt(o), style(s), stopSignals(stop)
{
}

int CliCommand::waitSeconds() const
{
    return parser.isSet(opt.wait) ? parser.value(opt.wait).toInt() : kDefaultWaitSeconds;
}

int CliCommand::flash()
{
    const int kind = viewKindForSystem(parser.value(opt.system));
    if (kind < 0)
        return usageError(QStringLiteral("--system must be android, wince, linux or ubuntu."));
    if (!parser.isSet(opt.images))
        return usageError(QStringLiteral("flash needs --images DIR."));
    SelectionOptions choice;
    choice.only = listValue(parser, opt.only);
    choice.skip = listValue(parser, opt.skip);
    const QString unknown = unknownEntryName(kind, choice.only + choice.skip);
    if (!unknown.isEmpty())
        return usageError(QStringLiteral("no entry \"%1\"; the entries are: %2")
                              .arg(unknown, entryNames(kind)));
    choice.lowFormat = parser.isSet(opt.lowFormat);
    choice.hdmiMode = parser.value(opt.hdmi);
    if (!choice.hdmiMode.isEmpty() && !hdmiModeNames().contains(choice.hdmiMode))
        return usageError(QStringLiteral("--hdmi must be one of: %1")
                              .arg(hdmiModeNames().join(QLatin1String(", "))));
    choice.lcdType = parser.value(opt.lcd);
    choice.skipCali = parser.isSet(opt.skipCali);
    const QString dir = parser.value(opt.images);
    if (!QFile::exists(QDir(dir).filePath(QString::fromLatin1(kBoardConfigFileName)))) {
        printErr(QCoreApplication::translate(
            "TConfigView", "Incorrect directory, Cannot find the file \"Corvidstone.ini\"."));
        return ExitFileProblem;
    }
    QList<FlashStep> steps;
    if (parser.isSet(opt.dryRun)) {
        const int code = stepsOf(selectionFromConfig(kind, dir, 0, QString(), choice), steps);
        if (code == ExitOk)
            printSteps(steps);
        return code;
    }
    CliSession session(style);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds()))
        return code;
    BoardLink *link = session.link();
    const SelectionState selection =
        selectionFromConfig(kind, dir, link->cpuTypeValue(), link->hwInfo(), choice);
    if (const int code = stepsOf(selection, steps))
        return code;
    return runSteps(session, steps, kind, FlashMode);
}

int CliCommand::userBin(int kind)
{
    const QStringList files = parser.positionalArguments().mid(1);
    if (files.size() != 1)
        return usageError(QStringLiteral("give one user bin file."));
    QString address = parser.value(opt.address);
    if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        address.remove(0, 2);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (parser.isSet(opt.address) && !hex.match(address).hasMatch())
        return usageError(QStringLiteral("--address must be a hexadecimal number."));
    const int mode = kind == UserBinRunView ? DownloadAndRunMode : FlashMode;
    QList<FlashStep> steps;
    if (parser.isSet(opt.dryRun)) {
        const int code = stepsOf(userBinSelection(kind, files.first(), address, 0), steps);
        if (code == ExitOk)
            printSteps(steps);
        return code;
    }
    CliSession session(style);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds()))
        return code;
    const SelectionState selection =
        userBinSelection(kind, files.first(), address, session.link()->cpuTypeValue());
    if (const int code = stepsOf(selection, steps))
        return code;
    return runSteps(session, steps, kind, mode);
}

int CliCommand::list()
{
    CliSession session(style);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds()))
        return code;
    printOut(QStringLiteral("usb\t%1").arg(connectedStatusText(session.link()->hwInfo())));
    return ExitOk;
}

int CliCommand::info()
{
    CliSession session(style);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds()))
        return code;
    printOut(session.link()->hwInfo().trimmed());
    return ExitOk;
}

int CliCommand::boot()
{
    CliSession session(style);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds()))
        return code;
    return session.boot();
}

void CliCommand::watchStop(CliSession &session) const
{
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &session, &CliSession::interrupt);
}

QString CliCommand::entryNames(int kind)
{
    QStringList names;
    for (const ViewEntry &entry : entriesForKind(kind))
        names << entry.configKey;
    return names.join(QLatin1String(", "));
}

SelectionState CliCommand::userBinSelection(int kind, const QString &file, const QString &address,
                                int cpuType) const
{
    SelectionState state;
    state.kind = kind;
    state.hasLowFormat = kind != UserBinRunView;
    state.lowFormat = state.hasLowFormat && parser.isSet(opt.lowFormat);
    state.hasRamAddress = true;
    state.ramAddress = address.isEmpty() ? defaultRamAddress(cpuType) : address;
    const QString hyperload = parser.value(opt.hyperload);
    for (const ViewEntry &entry : entriesForKind(kind)) {
        if (entry.role == EntryRole::UserBin)
            state.entries.append({entry.label, true, file});
        else
            state.entries.append({entry.label, !hyperload.isEmpty(), hyperload});
    }
    return state;
}
