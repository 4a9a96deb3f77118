#include "cli/clicommand.h"

#include "boardlink/boardlink.h"
#include "flashing/flashselection.h"
#include "flashing/imagesconfig.h"
#include "flashing/imagesdirectory.h"
#include "flashing/imagesums.h"
#include "mainwindow/connectionstatus.h"
#include "process/terminationsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Without --wait a board already attached still takes a poll or two to be
// found and to report its hardware information.
const int kDefaultWaitSeconds = 3;
// A board already seen present only has to answer its first polls; on a
// busy machine, with several links starting at once, that can take longer
// than finding one, and giving up on a board that is there would be wrong.
const int kIdentifySeconds = 15;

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

// Builds the steps of the selection; on a problem says so (through the
// board's session when there is one) and gives the code.
int stepsOf(const SelectionState &selection, QList<FlashStep> &steps, CliSession *session = nullptr)
{
    const StepList list = buildStepList(selection);
    if (!list.ok()) {
        if (session)
            session->error(stepListFailureMessage(list.failure));
        else
            printErr(stepListFailureMessage(list.failure));
        return ExitFileProblem;
    }
    steps = list.steps;
    return ExitOk;
}

int startSteps(CliSession &session, const QList<FlashStep> &steps, int kind, int mode)
{
    if (!FlashSequence::stepsCanStart(steps, session.link()->cpuTypeValue(), mode)) {
        session.error(QCoreApplication::translate("TConfigView", "An error occurred during flashing."));
        return ExitBoardFailed;
    }
    return session.start(steps, kind, mode);
}

int finishSteps(CliSession &session)
{
    return session.finish();
}

QString portNames(const QList<PresentBoard> &boards)
{
    QStringList ports;
    for (const PresentBoard &board : boards)
        ports << board.port;
    return ports.join(QLatin1String(", "));
}

QString noBoardText()
{
    return QCoreApplication::translate(
        "TMainWidget", "Board is not connected, or Hyperload is not in USB download mode");
}

QString deniedText()
{
    return QCoreApplication::translate(
        "TMainWidget", "Board found, but access was denied: run 'tessalink-cli udev' for the steps");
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
    // A sum list there covers the images below it, as after a pick in the window.
    imagesDirectory = dir;
    QList<FlashStep> steps;
    if (parser.isSet(opt.dryRun)) {
        const int code = stepsOf(selectionFromConfig(kind, dir, 0, QString(), choice), steps);
        if (code == ExitOk)
            printSteps(steps);
        return code;
    }
    return onBoards({[=](CliSession &session) {
                         BoardLink *link = session.link();
                         QList<FlashStep> boardSteps;
                         const SelectionState selection = selectionFromConfig(
                             kind, dir, link->cpuTypeValue(), link->hwInfo(), choice);
                         if (const int code = stepsOf(selection, boardSteps, &session))
                             return code;
                         return startSteps(session, boardSteps, kind, FlashMode);
                     },
                     finishSteps});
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
    const QString file = files.first();
    return onBoards({[=](CliSession &session) {
                         QList<FlashStep> boardSteps;
                         const SelectionState selection =
                             userBinSelection(kind, file, address, session.link()->cpuTypeValue());
                         if (const int code = stepsOf(selection, boardSteps, &session))
                             return code;
                         return startSteps(session, boardSteps, kind, mode);
                     },
                     finishSteps});
}

// Every board present: the openable ones each on a link of its own, all
// identified at once, and the denied ones with what to do about them.
int CliCommand::list()
{
    QList<PresentBoard> boards = waitForPresent();
    const QString device = parser.value(opt.device);
    if (!device.isEmpty()) {
        boards.removeIf([&device](const PresentBoard &board) { return board.port != device; });
        if (boards.isEmpty()) {
            sayNoBoardOn(device);
            return ExitNoBoard;
        }
    }
    if (boards.isEmpty()) {
        printErr(noBoardText());
        return ExitNoBoard;
    }
    std::vector<std::unique_ptr<CliSession>> sessions;
    for (const PresentBoard &board : boards) {
        sessions.push_back(board.openable ? std::make_unique<CliSession>(CliSession::Plain, board.port)
                                          : nullptr);
        if (sessions.back())
            watchStop(*sessions.back());
    }
    QList<int> codes;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const QString port = boards.at(int(i)).port;
        if (!sessions[i]) {
            printOut(QStringLiteral("%1\t%2").arg(port, BoardList::accessDeniedHint()));
            codes << ExitAccessDenied;
            continue;
        }
        sessions[i]->setOneOfSeveral();
        codes << sessions[i]->waitForBoard(std::max(waitSeconds(), kIdentifySeconds));
        if (codes.last() == ExitOk)
            printOut(QStringLiteral("%1\t%2").arg(port, connectedStatusText(sessions[i]->link()->hwInfo())));
    }
    if (codes.contains(ExitAccessDenied))
        printErr(deniedText());
    return mostSevere(codes);
}

int CliCommand::info()
{
    return onBoards({[](CliSession &session) {
                         session.print(session.link()->hwInfo().trimmed());
                         return int(ExitOk);
                     },
                     [](CliSession &) { return int(ExitOk); }});
}

int CliCommand::boot()
{
    return onBoards({[](CliSession &session) {
                         session.startBoot();
                         return int(ExitOk);
                     },
                     [](CliSession &session) { return session.finishBoot(); }});
}

int CliCommand::onBoards(const BoardWork &work)
{
    return parser.isSet(opt.all) ? onAllBoards(work) : onOneBoard(work);
}

// Without --device the one board present; two or more are an error, as no
// one could say which was meant.
int CliCommand::onOneBoard(const BoardWork &work)
{
    const QString port = parser.value(opt.device);
    if (port.isEmpty()) {
        const QList<PresentBoard> boards = BoardList::present();
        if (boards.size() > 1) {
            printErr(QStringLiteral("Several boards are attached (%1): choose one with --device PORT, "
                                    "or use --all.").arg(portNames(boards)));
            return ExitNoBoard;
        }
    }
    CliSession session(style, port);
    watchStop(session);
    if (const int code = session.waitForBoard(waitSeconds())) {
        if (code == ExitNoBoard && !port.isEmpty())
            sayNoBoardOn(port);
        return code;
    }
    if (const int code = work.start(session))
        return code;
    return work.finish(session);
}

// Every board present, each on a link and a sequence of its own, all
// running at once; then one summary line per board.
int CliCommand::onAllBoards(const BoardWork &work)
{
    const QList<PresentBoard> boards = waitForPresent();
    if (boards.isEmpty()) {
        printErr(noBoardText());
        return ExitNoBoard;
    }
    std::vector<std::unique_ptr<CliSession>> sessions;
    QList<int> codes;
    // Every board gets the same files: each is read for its sum once.
    const auto sums = std::make_shared<ImageSums>();
    for (const PresentBoard &board : boards) {
        sessions.push_back(std::make_unique<CliSession>(style, board.port));
        sessions.back()->setOneOfSeveral();
        sessions.back()->shareImageSums(sums);
        watchStop(*sessions.back());
        codes << (board.openable ? ExitOk : ExitAccessDenied);
        if (!board.openable)
            sessions.back()->error(BoardList::accessDeniedHint());
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (codes[int(i)] == ExitOk)
            codes[int(i)] = sessions[i]->waitForBoard(std::max(waitSeconds(), kIdentifySeconds));
        if (codes[int(i)] == ExitOk)
            codes[int(i)] = work.start(*sessions[i]);
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (codes[int(i)] == ExitOk)
            codes[int(i)] = work.finish(*sessions[i]);
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        const bool ok = codes[int(i)] == ExitOk;
        QString line = QStringLiteral("%1\t%2").arg(boards.at(int(i)).port,
                                                     ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        if (!ok)
            line += QLatin1Char('\t') + sessions[i]->lastError();
        printOut(line);
    }
    return mostSevere(codes);
}

QList<PresentBoard> CliCommand::waitForPresent() const
{
    bool stopped = false;
    QObject guard;
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &guard, [&stopped] { stopped = true; });
    const QDeadlineTimer deadline(qint64(waitSeconds()) * 1000);
    QList<PresentBoard> boards = BoardList::present();
    while (boards.isEmpty() && !deadline.hasExpired() && !stopped) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
        boards = BoardList::present();
    }
    return boards;
}

void CliCommand::sayNoBoardOn(const QString &port) const
{
    const QString present = portNames(BoardList::present());
    printErr(QStringLiteral("No board on %1; boards present: %2.")
                 .arg(port, present.isEmpty() ? QStringLiteral("none") : present));
}

int CliCommand::mostSevere(const QList<int> &codes)
{
    static const QList<int> order = {ExitInterrupted, ExitBoardFailed, ExitAccessDenied,
                                     ExitNoBoard,     ExitFileProblem, ExitUsage};
    for (const int code : order) {
        if (codes.contains(code))
            return code;
    }
    return ExitOk;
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
