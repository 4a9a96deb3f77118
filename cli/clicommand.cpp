#include "cli/clicommand.h"

#include "boardlink/boardlink.h"
#include "boardlink/boardreply.h"
#include "boardlink/cputype.h"
#include "boardlink/usbbackend.h"
#include "boardlink/usbbackendselect.h"
#include "boardlink/boardfacts.h"
#include "cli/clioutput.h"
#include "flashing/imagechecker.h"
#include "flashing/imagesarchive.h"
#include "flashing/imagesconfig.h"
#include "flashing/imagesdirectory.h"
#include "flashing/imagesums.h"
#include "boardlink/connectionstatus.h"
#include "process/terminationsignals.h"
#include "settings/textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// Without --wait a board already attached is looked for at once, but on a
// busy machine it may take a moment to answer and report its hardware
// information.
const int kDefaultWaitSeconds = 3;
// A board already seen present only has to answer its first polls; on a
// busy machine, with several links starting at once, that can take longer
// than finding one, and giving up on a board that is there would be wrong.
const int kIdentifySeconds = 15;
// How often --watch looks for boards that arrived or left.
const int kWatchPollMs = 300;
const char kSerialPrefix[] = "serial:";

int viewKindForSystem(const QString &system)
{
    static const QMap<QString, int> kinds = {
        {"android", AndroidView}, {"wince", WinCEView}, {"linux", LinuxView}, {"ubuntu", UbuntuView}};
    return kinds.value(system.toLower(), -1);
}

// An option may be repeated and each value may hold several names: "--only a,b --only c" gives a,
// b, c. Empty parts are dropped, so "a,,b" gives two names.
QStringList listValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &value : parser.values(option))
        names += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return names;
}

QString portNames(const QList<PresentBoard> &boards)
{
    QStringList ports;
    for (const PresentBoard &board : boards)
        ports << board.port;
    return ports.isEmpty() ? QStringLiteral("none") : ports.join(QLatin1String(", "));
}

QString entryNames(int kind)
{
    QStringList names;
    for (const ViewEntry &entry : entriesForKind(kind))
        names << entry.configKey;
    return names.join(QLatin1String(", "));
}

QString noBoardText()
{
    return QCoreApplication::translate("TMainWidget",
                                       "Board is not connected, or Hyperload is not in USB download mode");
}

QString deniedText()
{
    return QCoreApplication::translate(
        "TMainWidget", "Board found, but access was denied: run 'tessalink-cli udev' for the steps");
}

QString inUseText(const QString &port)
{
    return QStringLiteral("Board found on %1, but it is in use by another program: close that program "
                          "and try again.")
        .arg(port);
}

// What is wrong with the images directory's configuration file, naming it;
// empty when it can be read and configures something.
QString configFileProblem(const QString &dir)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(kBoardConfigFileName));
    const QString shown = QDir::toNativeSeparators(path);
    // Read as the views read it: a regular file of a bounded size.
    const BoundedFile file = readBoundedFile(path);
    switch (file.status) {
    case BoundedFile::Read: break;
    case BoundedFile::Missing:
        return QCoreApplication::translate("TConfigView",
                                           "Incorrect directory, Cannot find the file \"Corvidstone.ini\".");
    case BoundedFile::NotRegular:
        return QFileInfo(path).isDir()
            ? QStringLiteral("The configuration file \"%1\" is a directory.").arg(shown)
            : QStringLiteral("The configuration file \"%1\" is not a regular file.").arg(shown);
    case BoundedFile::TooLarge:
        return QStringLiteral("The configuration file \"%1\" is larger than %2 MiB: it is not one.")
            .arg(shown)
            .arg(kTextFileLimit >> 20);
    case BoundedFile::Unreadable:
        return QStringLiteral("Cannot read the configuration file \"%1\": permission denied.").arg(shown);
    }
    if (file.content.trimmed().isEmpty())
        return QStringLiteral("The configuration file \"%1\" is empty.").arg(shown);
    QStringList keys = {QStringLiteral("LowFormat"), QStringLiteral("LCD-Type")};
    for (int kind : {AndroidView, LinuxView, WinCEView, UbuntuView}) {
        for (const ViewEntry &entry : entriesForKind(kind))
            keys << entry.configKey;
    }
    for (const QByteArray &line : file.content.split('\n')) {
        const QByteArray key = line.left(line.indexOf('=')).simplified();
        if (line.contains('=') && (keys.contains(QString::fromLatin1(key)) || key.startsWith("Android-UserData")))
            return QString();
    }
    return QStringLiteral("The configuration file \"%1\" is not one: it has no \"Key = Value\" line this "
                          "program knows.")
        .arg(shown);
}

void printSteps(CliOutput &output, const QList<FlashStep> &steps)
{
    for (int i = 0; i < steps.size(); ++i)
        output.print(QStringLiteral("%1. %2 %3").arg(i + 1).arg(steps.at(i).name.trimmed(), steps.at(i).arg));
}

}

CliOutcome usageError(CliOutput &output, const QString &text)
{
    output.printError(QStringLiteral("tessalink-cli: %1").arg(text));
    output.printError(QStringLiteral("Try 'tessalink-cli --help'."));
    return CliOutcome::usage(text);
}

CliCommand::CliCommand(QCommandLineParser &p, const CliOptions &o, CliOutput &out, TerminationSignals &stop)
    : parser(p), opt(o), output(out), stopSignals(stop)
{
    const auto flag = stopped;
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &output, [flag] { *flag = true; });
    QObject::connect(&output, &CliOutput::closedUnderRun, &output, [flag] { *flag = true; });
    // The first event may have found stdout closed already, before anyone
    // listened: the run must not go on unheard.
    if (output.closed())
        *flag = true;
}

int CliCommand::waitSeconds() const
{
    return parser.isSet(opt.wait) ? parser.value(opt.wait).toInt() : kDefaultWaitSeconds;
}

int CliCommand::identifyWait(bool present) const
{
    return present ? std::max(waitSeconds(), kIdentifySeconds) : waitSeconds();
}

// ---------------------------------------------------------------- flash

CliOutcome CliCommand::flash()
{
    FlashPlan plan;
    plan.kind = viewKindForSystem(parser.value(opt.system));
    if (plan.kind < 0)
        return usageError(output, QStringLiteral("--system must be android, wince, linux or ubuntu."));
    if (!parser.isSet(opt.images))
        return usageError(output, QStringLiteral("flash needs --images DIR."));
    SelectionOptions &choice = plan.choice;
    choice.only = listValue(parser, opt.only);
    choice.skip = listValue(parser, opt.skip);
    // An empty value (a script's unset variable) narrows nothing: taken as
    // no option, it would turn a narrowed run into a full one, low format
    // and all.
    for (const QCommandLineOption *option : {&opt.only, &opt.skip}) {
        if (parser.isSet(*option) && listValue(parser, *option).isEmpty())
            return usageError(output, QStringLiteral("--%1 names no entry: give the entries, separated by "
                                                     "commas, or leave the option out.")
                                          .arg(option->names().constFirst()));
    }
    const QString unknown = unknownEntryName(plan.kind, choice.only + choice.skip);
    if (!unknown.isEmpty())
        return usageError(
            output,
            QStringLiteral("no entry \"%1\"; the entries are: %2").arg(unknown, entryNames(plan.kind)));
    const QList<ViewEntry> left = entriesLeftBy(plan.kind, choice);
    if (left.isEmpty())
        return usageError(output, QStringLiteral("--only and --skip leave no entry to flash."));
    choice.lowFormat = parser.isSet(opt.lowFormat);
    choice.noLowFormat = parser.isSet(opt.noLowFormat);
    choice.hdmiMode = parser.value(opt.hdmi);
    if (!choice.hdmiMode.isEmpty() && !hdmiModeNames().contains(choice.hdmiMode))
        return usageError(
            output,
            QStringLiteral("--hdmi must be one of: %1").arg(hdmiModeNames().join(QLatin1String(", "))));
    choice.lcdType = parser.value(opt.lcd);
    choice.skipCali = parser.isSet(opt.skipCali);
    plan.imagesDir = parser.value(opt.images);
    // An archive is read into an images directory that lasts the run.
    ImagesArchive archive;
    if (ImagesArchive::isArchiveName(plan.imagesDir) && !QFileInfo(plan.imagesDir).isDir()) {
        if (!archive.open(plan.imagesDir)) {
            output.printError(archive.errorString());
            return CliOutcome::fileProblem(archive.errorString());
        }
        plan.imagesDir = archive.directory();
    }
    const QString problem = configFileProblem(plan.imagesDir);
    if (!problem.isEmpty()) {
        output.printError(problem);
        return CliOutcome::fileProblem(problem);
    }
    // A sum list there covers the images below it, as after a pick in the window.
    imagesDirectory = plan.imagesDir;
    const StepPlanner planner = [this, plan](int cpuType, const QString &hwInfo, bool board,
                                             QList<FlashStep> &steps) {
        return flashStepsFor(plan, cpuType, hwInfo, board, steps);
    };
    if (parser.isSet(opt.dryRun))
        return dryRun(planner, plan.kind, FlashMode);
    const CliSession::Work work = stepsWork(planner, plan.kind, FlashMode);
    return parser.isSet(opt.watch) ? watchBoards(work) : onBoards(work);
}

CliOutcome CliCommand::flashStepsFor(const FlashPlan &plan, int cpuType, const QString &hwInfo, bool board,
                                     QList<FlashStep> &steps) const
{
    const SelectionOptions &choice = plan.choice;
    // The file's HDMI mode on a board without HDMI is left out, as the
    // window hides the option; one asked for by name is refused.
    if (board && cpuType != NoCpuType && !choice.hdmiMode.isEmpty() && !cpuOffersHdmi(cpuType))
        return CliOutcome::usage(QStringLiteral("The board's CPU (%1) has no HDMI output: --hdmi cannot be "
                                                "used on it.")
                                     .arg(cpuCodeForType(cpuType)));
    const SelectionState selection = selectionFromConfig(plan.kind, plan.imagesDir, cpuType, hwInfo, choice);
    if (checkedEntries(selection).isEmpty()) {
        if (!selectionIsNarrowed(choice))
            return CliOutcome::fileProblem(
                stepListFailureMessage({StepListFailure::NoAction, {}})
                + QStringLiteral(" Corvidstone.ini names no image for --system %1.")
                      .arg(parser.value(opt.system)));
        QStringList why;
        for (const ViewEntry &entry : entriesLeftBy(plan.kind, choice)) {
            const bool untaken = board && cpuType != NoCpuType && !cpuOffersRamdisk(cpuType)
                                 && (entry.role == EntryRole::Ramdisk || entry.role == EntryRole::UserData);
            why << (untaken ? QStringLiteral("%1 is not taken by the board's CPU (%2)")
                                  .arg(entry.configKey, cpuCodeForType(cpuType))
                            : QStringLiteral("%1 is not set in Corvidstone.ini").arg(entry.configKey));
        }
        return CliOutcome::usage(QStringLiteral("--only and --skip leave nothing to flash: %1.")
                                     .arg(why.join(QLatin1String("; "))));
    }
    const StepList list = buildStepList(selection);
    if (!list.ok())
        return CliOutcome::fileProblem(stepListFailureMessage(list.failure));
    steps = list.steps;
    if (board) {
        const QString refusal = stepRefusalMessage(steps, cpuType, FlashMode);
        if (!refusal.isEmpty())
            return CliOutcome::refused(refusal);
    }
    return CliOutcome::success();
}

// A low format erases the bootloader and every system on the board: it is
// said before it is sent, with what asked for it.
void CliCommand::announceLowFormat(CliSession *session, const QList<FlashStep> &steps) const
{
    const bool erases = std::any_of(steps.begin(), steps.end(), [](const FlashStep &step) {
        return step.name == QLatin1String(kLowFormatStep);
    });
    if (!erases)
        return;
    const QString text =
        parser.isSet(opt.lowFormat)
            ? QStringLiteral("The whole flash will be erased first (low format): --low-format was given.")
            : QStringLiteral("The whole flash will be erased first (low format): Corvidstone.ini says "
                             "LowFormat = Yes (--no-low-format leaves it out).");
    if (session)
        session->warn(text);
    else
        output.printError(text);
}

CliSession::Work CliCommand::stepsWork(const StepPlanner &planner, int kind, int mode)
{
    return [this, planner, kind, mode](CliSession &session) -> std::optional<CliOutcome> {
        QList<FlashStep> steps;
        BoardLink *link = session.link();
        const CliOutcome planned = planner(link->cpuTypeValue(), link->hwInfo(), true, steps);
        if (!planned.ok())
            return planned;
        announceLowFormat(&session, steps);
        return session.startSteps(steps, kind, mode);
    };
}

// ------------------------------------------------------------- user bin

CliOutcome CliCommand::run() { return userBin(UserBinRunView); }

CliOutcome CliCommand::install() { return userBin(UserBinInstallView); }

CliOutcome CliCommand::userBin(int kind)
{
    const QString file = parser.positionalArguments().value(1);
    // An empty name (a script's empty variable) names no file.
    if (file.isEmpty())
        return usageError(output, QStringLiteral("give one user bin file: the name is empty."));
    if (parser.isSet(opt.hyperload) && parser.value(opt.hyperload).isEmpty())
        return usageError(output, QStringLiteral("--hyperload needs a file: the name is empty."));
    QString address = parser.value(opt.address);
    if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        address.remove(0, 2);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (parser.isSet(opt.address) && !hex.match(address).hasMatch())
        return usageError(output, QStringLiteral("--address must be a hexadecimal number."));
    const int mode = kind == UserBinRunView ? DownloadAndRunMode : FlashMode;
    const StepPlanner planner = [this, kind, file, address](int cpuType, const QString &, bool board,
                                                            QList<FlashStep> &steps) {
        return userBinStepsFor(kind, file, address, cpuType, board, steps);
    };
    if (parser.isSet(opt.dryRun))
        return dryRun(planner, kind, mode);
    return onBoards(stepsWork(planner, kind, mode));
}

CliOutcome CliCommand::userBinStepsFor(int kind, const QString &file, const QString &address, int cpuType,
                                       bool board, QList<FlashStep> &steps) const
{
    SelectionState state;
    state.kind = kind;
    state.hasLowFormat = kind != UserBinRunView;
    state.lowFormat = state.hasLowFormat && parser.isSet(opt.lowFormat);
    state.hasRamAddress = true;
    state.ramAddress = address.isEmpty() ? defaultRamAddress(cpuType) : address;
    if (state.ramAddress.isEmpty() && board) {
        const QString cpu = cpuType == NoCpuType
                                ? QStringLiteral("The board's CPU is not recognised, so it")
                                : QStringLiteral("The board's CPU (%1)").arg(cpuCodeForType(cpuType));
        return CliOutcome::usage(
            QStringLiteral("%1 has no default load address: give one with --address HEX.").arg(cpu));
    }
    // A plan for no board in particular: the board's own address.
    if (state.ramAddress.isEmpty())
        state.ramAddress = QStringLiteral("(the board's default)");
    const QString hyperload = parser.value(opt.hyperload);
    for (const ViewEntry &entry : entriesForKind(kind)) {
        if (entry.role == EntryRole::UserBin)
            state.entries.append({entry.label, true, file});
        else
            state.entries.append({entry.label, !hyperload.isEmpty(), hyperload});
    }
    const StepList list = buildStepList(state);
    if (!list.ok())
        return CliOutcome::fileProblem(stepListFailureMessage(list.failure));
    steps = list.steps;
    const int mode = kind == UserBinRunView ? DownloadAndRunMode : FlashMode;
    if (board) {
        const QString refusal = stepRefusalMessage(steps, cpuType, mode);
        if (!refusal.isEmpty())
            return CliOutcome::refused(refusal);
    }
    return CliOutcome::success();
}

// ---------------------------------------------------------------- dry run

CliOutcome CliCommand::dryRun(const StepPlanner &planner, int kind, int mode)
{
    QString port;
    if (const CliOutcome found = devicePort(port); !found.ok())
        return found;
    PresentBoard listed;
    if (port.isEmpty()) {
        const QList<PresentBoard> boards = BoardList::present();
        if (boards.size() == 1) {
            port = boards.constFirst().port;
            listed = boards.constFirst();
        } else {
            output.printError(boards.isEmpty()
                                  ? QStringLiteral("No board is attached: the plan is board-independent (the "
                                                   "ramdisk, user data and HDMI follow the board).")
                                  : QStringLiteral("Several boards are attached (%1): the plan is "
                                                   "board-independent; choose one with --device PORT.")
                                        .arg(portNames(boards)));
            QList<FlashStep> steps;
            CliOutcome planned = planner(NoCpuType, QString(), false, steps);
            if (planned.ok())
                planned = checkAndShowPlan(nullptr, steps, kind, mode);
            if (!planned.ok())
                output.printError(planned.reason);
            return planned;
        }
    }
    if (!port.isEmpty() && listed.port.isEmpty())
        listed = BoardList::presentOn(port).value(0);
    std::unique_ptr<CliSession> session = newSession(port, listed);
    return session->runToEnd(identifyWait(listed.openable), [&](CliSession &s) -> std::optional<CliOutcome> {
        QList<FlashStep> steps;
        const CliOutcome planned = planner(s.link()->cpuTypeValue(), s.link()->hwInfo(), true, steps);
        if (!planned.ok())
            return planned;
        return checkAndShowPlan(&s, steps, kind, mode);
    });
}

// The files are checked as a run checks them before its first step (their
// size, then their sums), with nothing sent; then the plan is shown.
CliOutcome CliCommand::checkAndShowPlan(CliSession *session, const QList<FlashStep> &steps, int kind,
                                        int mode)
{
    QStringList files;
    for (const FlashStep &step : steps) {
        if (stepArgIsFile(step))
            files << step.arg;
    }
    ImageChecker checker(nullptr);
    QList<ImageCheck> checks;
    QStringList unusedLists;
    bool checked = false;
    QEventLoop loop;
    QObject::connect(&checker, &ImageChecker::finished, &loop,
                     [&](const QList<ImageCheck> &result, const QStringList &unused) {
                         checks = result;
                         unusedLists = unused;
                         checked = true;
                         loop.quit();
                     });
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &loop, &QEventLoop::quit);
    checker.start(files, imagesDirectory);
    while (!checked && !stopRequested())
        loop.exec();
    if (!checked) {
        checker.cancel();
        return CliOutcome::interrupted(QStringLiteral("Interrupted while checking the images' SHA-256."));
    }
    QHash<QString, QByteArray> sums;
    for (const ImageCheck &check : std::as_const(checks)) {
        if (check.problem != ImageCheck::None)
            return CliOutcome::fileProblem(check.message());
        if (!check.sum.isEmpty())
            sums.insert(check.path, check.sum);
    }
    // As the run warns: a list that names none of the files checks nothing.
    for (const QString &list : std::as_const(unusedLists)) {
        const QString text = QCoreApplication::translate("FlashSequence",
                                                         "The sum file \"%1\" lists none of the images "
                                                         "flashed: they are not checked against it.")
                                 .arg(QDir::toNativeSeparators(list));
        if (session)
            session->warn(text);
        else
            output.printError(text);
    }
    announceLowFormat(session, steps);
    QJsonArray planned;
    for (int i = 0; i < steps.size(); ++i) {
        const FlashStep &step = steps.at(i);
        QJsonObject entry{{QStringLiteral("number"), i + 1},
                          {QStringLiteral("key"), stepKey(kind, step.name)},
                          {QStringLiteral("label"), stepLabel(step.name)},
                          {QStringLiteral("arg"), step.arg}};
        if (sums.contains(step.arg))
            entry.insert(QStringLiteral("sha256"), QString::fromLatin1(sums.value(step.arg)));
        planned.append(entry);
    }
    const QJsonObject fields{{QStringLiteral("boardIndependent"), session == nullptr},
                             {QStringLiteral("mode"),
                              mode == DownloadAndRunMode ? QStringLiteral("run") : QStringLiteral("flash")},
                             {QStringLiteral("steps"), planned}};
    if (session)
        session->event(QStringLiteral("plan"), fields);
    else
        output.event(QStringLiteral("plan"), fields);
    printSteps(output, steps);
    return CliOutcome::success();
}

// ---------------------------------------------------------------- boards

// Every board present: the openable ones each on a link of its own, all
// identified at once, and the others with what stands in their way.
CliOutcome CliCommand::list()
{
    if (const std::optional<CliOutcome> missing = usbUnavailable())
        return *missing;
    QString port;
    if (const CliOutcome found = devicePort(port); !found.ok())
        return found;
    const auto onPort = [&port](const PresentBoard &board) { return port.isEmpty() || board.port == port; };
    const std::optional<QList<PresentBoard>> present = waitForPresent(1, onPort);
    if (!present)
        return CliOutcome::interrupted(QStringLiteral("Interrupted while waiting for a board."));
    const QList<PresentBoard> &boards = *present;
    if (boards.isEmpty()) {
        const CliOutcome none =
            port.isEmpty() ? CliOutcome::noBoard(noBoardText())
                           : CliOutcome::noBoard(QStringLiteral("No board on %1; boards present: %2.")
                                                     .arg(port, portNames(BoardList::present())));
        output.printError(none.reason);
        return none;
    }
    std::vector<std::unique_ptr<CliSession>> sessions;
    for (const PresentBoard &board : boards) {
        sessions.push_back(board.openable ? newSession(board.port, board) : nullptr);
        if (sessions.back())
            sessions.back()->setOneOfSeveral();
    }
    // Told board by board, in the order of the bus, once every one is known.
    const auto quietly = [](CliSession &) -> std::optional<CliOutcome> { return CliOutcome::success(); };
    for (auto &session : sessions) {
        if (session)
            session->run(std::max(waitSeconds(), kIdentifySeconds), quietly);
    }
    for (auto &session : sessions) {
        QEventLoop loop;
        if (!session)
            continue;
        QObject::connect(session.get(), &CliSession::done, &loop, &QEventLoop::quit);
        while (!session->isDone())
            loop.exec();
    }
    QList<CliOutcome> outcomes;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const PresentBoard &board = boards.at(int(i));
        if (!sessions[i]) {
            outcomes << boardWithoutSession(board);
            continue;
        }
        CliSession &session = *sessions[i];
        const CliOutcome outcome = session.outcome();
        outcomes << outcome;
        if (outcome.ok())
            output.printFields({board.port, connectedStatusText(session.link()->hwInfo())});
        else if (outcome.word == QLatin1String("not-answering"))
            output.printFields(
                {board.port, QStringLiteral("Not answering: the board does not answer its greeting")});
    }
    const CliOutcome worst = mostSevere(outcomes);
    if (worst.code == ExitAccessDenied)
        output.printError(worst.word == QLatin1String("in-use") ? worst.reason : deniedText());
    return worst;
}

// A board that may not be opened: listed with what to do about it.
CliOutcome CliCommand::boardWithoutSession(const PresentBoard &board)
{
    const bool inUse = board.state == PresentBoard::InUse;
    const CliOutcome outcome =
        inUse ? CliOutcome::inUse(inUseText(board.port)) : CliOutcome::accessDenied(deniedText());
    QJsonObject facts{{QStringLiteral("state"), inUse ? QStringLiteral("in-use") : QStringLiteral("denied")},
                      {QStringLiteral("usbSpeed"), usbSpeedName(board.speed)},
                      {QStringLiteral("cpu"), QJsonValue()},
                      {QStringLiteral("cpuName"), QJsonValue()},
                      {QStringLiteral("memory"), QJsonValue()},
                      {QStringLiteral("storage"), QJsonValue()},
                      {QStringLiteral("serial"), QJsonValue()},
                      {QStringLiteral("info"), QJsonArray()}};
    boardEvent(board.port, QStringLiteral("board"), facts);
    boardEvent(board.port, QStringLiteral("finished"),
               {{QStringLiteral("scope"), QStringLiteral("board")},
                {QStringLiteral("code"), outcome.code},
                {QStringLiteral("ok"), false},
                {QStringLiteral("outcome"), outcome.word},
                {QStringLiteral("reason"), outcome.reason}});
    output.printFields(
        {board.port, inUse ? QStringLiteral("In use by another program") : BoardList::accessDeniedHint()});
    return outcome;
}

void CliCommand::boardEvent(const QString &port, const QString &name, QJsonObject fields) const
{
    fields.insert(QStringLiteral("port"), port);
    output.event(name, fields);
}

CliOutcome CliCommand::info()
{
    return onBoards([this](CliSession &session) -> std::optional<CliOutcome> {
        const QStringList lines = boardFactsFrom(session.link()->hwInfo()).lines;
        session.event(QStringLiteral("info"), {{QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
        for (const QString &line : lines)
            output.print(line, session.port(), parser.isSet(opt.all));
        return CliOutcome::success();
    });
}

CliOutcome CliCommand::boot()
{
    return onBoards([](CliSession &session) { return session.startBoot(); });
}

CliOutcome CliCommand::onBoards(const CliSession::Work &work)
{
    if (const std::optional<CliOutcome> missing = usbUnavailable())
        return *missing;
    return parser.isSet(opt.all) ? onAllBoards(work) : onOneBoard(work);
}

// Without a USB stack every board would look absent.
std::optional<CliOutcome> CliCommand::usbUnavailable() const
{
    UsbBackend *backend = usbBackend();
    const std::string reason = backend ? backend->unavailableReason() : std::string();
    if (reason.empty())
        return std::nullopt;
    const CliOutcome missing = CliOutcome::noResources(QString::fromStdString(reason));
    output.printError(missing.reason);
    return missing;
}

std::unique_ptr<CliSession> CliCommand::newSession(const QString &port, const PresentBoard &listed)
{
    auto session = std::make_unique<CliSession>(output, port);
    session->setListed(listed);
    QObject::connect(&stopSignals, &TerminationSignals::arrived, session.get(), &CliSession::interrupt);
    QObject::connect(&output, &CliOutput::closedUnderRun, session.get(), &CliSession::interrupt);
    if (stopRequested())
        session->interrupt();
    return session;
}

// Without --device the one board present; two or more are an error, as no
// one could say which was meant.
CliOutcome CliCommand::onOneBoard(const CliSession::Work &work)
{
    QString port;
    if (const CliOutcome found = devicePort(port); !found.ok())
        return found;
    const QList<PresentBoard> boards = port.isEmpty() ? BoardList::present() : BoardList::presentOn(port);
    if (port.isEmpty() && boards.size() > 1) {
        const CliOutcome several = CliOutcome::severalBoards(
            QStringLiteral("Several boards are attached (%1): choose one with --device PORT, or use --all.")
                .arg(portNames(boards)));
        output.printError(several.reason);
        return several;
    }
    std::unique_ptr<CliSession> session = newSession(port, boards.value(0));
    return session->runToEnd(identifyWait(!boards.isEmpty() && boards.constFirst().openable), work);
}

// Every board present, each on a link and a sequence of its own, all
// running at once; then one summary line per board.
CliOutcome CliCommand::onAllBoards(const CliSession::Work &work)
{
    const int wanted = parser.isSet(opt.count) ? parser.value(opt.count).toInt() : 1;
    const std::optional<QList<PresentBoard>> present = waitForPresent(wanted);
    if (!present)
        return CliOutcome::interrupted(
            QStringLiteral("Interrupted while waiting for boards: nothing was sent."));
    const QList<PresentBoard> &boards = *present;
    if (boards.size() < wanted || boards.isEmpty()) {
        const CliOutcome none =
            boards.isEmpty()
                ? CliOutcome::noBoard(noBoardText())
                : CliOutcome::noBoard(
                    QStringLiteral("Only %1 of the %2 boards asked for appeared within %3 s (%4): "
                                   "nothing was sent.")
                        .arg(boards.size())
                        .arg(wanted)
                        .arg(waitSeconds())
                        .arg(portNames(boards)));
        output.printError(none.reason);
        return none;
    }
    output.useStatusBlock(true);
    std::vector<std::unique_ptr<CliSession>> sessions;
    QList<CliOutcome> outcomes;
    // Every board gets the same files: each is read for its sum once.
    const auto sums = std::make_shared<ImageSums>();
    for (const PresentBoard &board : boards) {
        sessions.push_back(board.openable ? newSession(board.port, board) : nullptr);
        outcomes << CliOutcome::success();
        if (!sessions.back())
            continue;
        sessions.back()->setOneOfSeveral();
        sessions.back()->shareImageSums(sums);
        output.setStatus(board.port, QStringLiteral("waiting for the board"));
    }
    for (auto &session : sessions) {
        if (session)
            session->run(std::max(waitSeconds(), kIdentifySeconds), work);
    }
    QEventLoop loop;
    const auto allDone = [&sessions] {
        return std::all_of(sessions.begin(), sessions.end(), [](const auto &s) { return !s || s->isDone(); });
    };
    for (auto &session : sessions) {
        if (session)
            QObject::connect(session.get(), &CliSession::done, &loop, [&] {
                if (allDone())
                    loop.quit();
            });
    }
    while (!allDone())
        loop.exec();
    for (size_t i = 0; i < sessions.size(); ++i) {
        const PresentBoard &board = boards.at(int(i));
        if (!sessions[i]) {
            const bool inUse = board.state == PresentBoard::InUse;
            outcomes[int(i)] =
                inUse ? CliOutcome::inUse(inUseText(board.port)) : CliOutcome::accessDenied(deniedText());
            output.printError(inUse ? outcomes[int(i)].reason : BoardList::accessDeniedHint(), board.port);
            boardEvent(board.port, QStringLiteral("finished"),
                       {{QStringLiteral("scope"), QStringLiteral("board")},
                        {QStringLiteral("code"), outcomes[int(i)].code},
                        {QStringLiteral("ok"), false},
                        {QStringLiteral("outcome"), outcomes[int(i)].word},
                        {QStringLiteral("reason"), outcomes[int(i)].reason}});
        } else {
            outcomes[int(i)] = sessions[i]->outcome();
        }
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        const CliOutcome &outcome = outcomes.at(int(i));
        QStringList line{boards.at(int(i)).port,
                         outcome.ok() ? QStringLiteral("ok") : QStringLiteral("failed")};
        if (!outcome.ok())
            line << outcome.reason;
        output.printFields(line);
    }
    return mostSevere(outcomes);
}

// A factory loop: every board is flashed once each time it arrives, while
// the others go on; one result line each, and a running count. A signal
// ends the loop; a board cut by it counts as interrupted.
CliOutcome CliCommand::watchBoards(const CliSession::Work &work)
{
    output.useStatusBlock(true);
    output.printError(
        QStringLiteral("Waiting for boards: each is flashed once as it arrives (Ctrl+C ends)."));
    std::map<QString, std::unique_ptr<CliSession>> running;
    QSet<QString> done;
    // The same files for every board: a file read for its sum is not read
    // again while it stays as it was.
    const auto sums = std::make_shared<ImageSums>();
    QList<CliOutcome> outcomes;
    int succeeded = 0;
    QEventLoop loop;
    QTimer poll;
    const auto finishedOne = [&](const QString &port) {
        const CliOutcome outcome = running.at(port)->outcome();
        outcomes << outcome;
        succeeded += outcome.ok() ? 1 : 0;
        QStringList line{port, outcome.ok() ? QStringLiteral("ok") : QStringLiteral("failed")};
        if (!outcome.ok())
            line << outcome.reason;
        output.printFields(line);
        const int failed = int(outcomes.size()) - succeeded;
        output.event(QStringLiteral("count"), {{QStringLiteral("boards"), int(outcomes.size())},
                                               {QStringLiteral("ok"), succeeded},
                                               {QStringLiteral("failed"), failed}});
        output.print(
            QStringLiteral("%1 boards: %2 ok, %3 failed").arg(outcomes.size()).arg(succeeded).arg(failed));
        // Released before the next look at the bus.
        running.erase(port);
        done.insert(port);
        if (stopRequested() && running.empty())
            loop.quit();
    };
    const auto look = [&] {
        if (stopRequested()) {
            poll.stop();
            if (running.empty())
                loop.quit();
            return;
        }
        const QStringList ports = BoardList::ports();
        // A board that left may come back, as a new arrival.
        for (auto it = done.begin(); it != done.end();)
            it = ports.contains(*it) ? std::next(it) : done.erase(it);
        for (const QString &port : ports) {
            if (running.count(port) || done.contains(port))
                continue;
            auto session = newSession(port);
            session->setOneOfSeveral();
            session->shareImageSums(sums);
            CliSession *started = session.get();
            running[port] = std::move(session);
            QObject::connect(started, &CliSession::done, &loop,
                             [&, port] { QTimer::singleShot(0, &loop, [&, port] { finishedOne(port); }); });
            output.setStatus(port, QStringLiteral("waiting for the board"));
            started->run(kIdentifySeconds, work);
        }
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, look);
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &loop, look);
    QObject::connect(&output, &CliOutput::closedUnderRun, &loop, look);
    poll.start(kWatchPollMs);
    look();
    while (!(stopRequested() && running.empty()))
        loop.exec();
    return mostSevere(outcomes);
}

// ---------------------------------------------------------------- finding

std::optional<QList<PresentBoard>>
CliCommand::waitForPresent(int atLeast, const std::function<bool(const PresentBoard &)> &keep) const
{
    const QDeadlineTimer deadline(qint64(waitSeconds()) * 1000);
    for (;;) {
        QList<PresentBoard> boards = BoardList::present();
        if (keep)
            boards.removeIf([&keep](const PresentBoard &board) { return !keep(board); });
        if (boards.size() >= atLeast || deadline.hasExpired())
            return boards;
        QThread::msleep(100);
        QCoreApplication::processEvents();
        if (stopRequested())
            return std::nullopt;
    }
}

CliOutcome CliCommand::devicePort(QString &port) const
{
    const QString device = parser.value(opt.device);
    if (!device.startsWith(QLatin1String(kSerialPrefix))) {
        port = device;
        return CliOutcome::success();
    }
    const QString serial = device.mid(int(qstrlen(kSerialPrefix)));
    const auto withSerial = [&serial](const PresentBoard &board) { return board.serialNumber == serial; };
    const std::optional<QList<PresentBoard>> found = waitForPresent(1, withSerial);
    if (!found)
        return CliOutcome::interrupted(QStringLiteral("Interrupted while waiting for a board."));
    CliOutcome outcome;
    if (found->isEmpty())
        outcome =
            CliOutcome::noBoard(QStringLiteral("No board with the serial number \"%1\"; boards present: %2.")
                                    .arg(serial, portNames(BoardList::present())));
    else if (found->size() > 1)
        outcome = CliOutcome::severalBoards(
            QStringLiteral(
                "Several boards report the serial number \"%1\" (%2): choose one with --device PORT.")
                .arg(serial, portNames(*found)));
    else
        port = found->constFirst().port;
    if (!outcome.ok())
        output.printError(outcome.reason);
    return outcome;
}
