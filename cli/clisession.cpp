#include "cli/clisession.h"

#include "boardlink/boardlink.h"
#include "boardlink/boardreply.h"
#include "boardlink/usbtransport.h"
#include "boardlink/boardfacts.h"
#include "cli/clioutput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QMap>

namespace {
const qint64 kJsonProgressMs = 250;
// Not on a terminal, a progress line goes out at every tenth of a transfer,
// but never more often than this: a log that a large image keeps silent
// for minutes looks like a hung job.
const qint64 kPlainProgressMs = 5000;
// A board that left download mode to boot has taken the command; one that
// stays silent this long has not.
const int kBootWaitMs = 10000;

QString timeText(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--");
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString kindName(FlashSequence::LogKind kind)
{
    switch (kind) {
    case FlashSequence::Error: return QStringLiteral("error");
    case FlashSequence::Success: return QStringLiteral("success");
    case FlashSequence::Warning: return QStringLiteral("warning");
    case FlashSequence::Info: break;
    }
    return QStringLiteral("info");
}

QJsonValue textOrNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QString portList(const QList<PresentBoard> &boards)
{
    QStringList ports;
    for (const PresentBoard &board : boards)
        ports << board.port;
    return ports.isEmpty() ? QStringLiteral("none") : ports.join(QLatin1String(", "));
}
}

CliSession::CliSession(CliOutput &cliOutput, const QString &boardPort, QObject *parent)
    : QObject(parent), output(cliOutput), pinned(boardPort),
      boardLink(boardPort.isEmpty() ? std::make_unique<BoardLink>() : std::make_unique<BoardLink>(boardPort))
{
    deadline.setSingleShot(true);
    bootDeadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &CliSession::waitedTooLong);
    connect(&bootDeadline, &QTimer::timeout, this,
            [this] { complete(CliOutcome::boardFailed(QStringLiteral("The board did not boot."))); });
}

CliSession::~CliSession()
{
    sequence.reset();
    boardLink.reset();
}

void CliSession::setOneOfSeveral() { oneOfSeveral = true; }

QString CliSession::port() const
{
    if (!pinned.isEmpty())
        return pinned;
    if (boardLink && !boardLink->port().isEmpty())
        return boardLink->port();
    return listed.port;
}

void CliSession::run(int seconds, const Work &boardWork)
{
    if (state != Idle)
        return;
    work = boardWork;
    state = Waiting;
    // The hardware information arrives just before the connection, and
    // either may have arrived already while another board was waited for.
    connect(boardLink.get(), &BoardLink::NewDeviceAttached, this, &CliSession::checkReady);
    connect(boardLink.get(), &BoardLink::Connected, this, &CliSession::checkReady);
    connect(boardLink.get(), &BoardLink::accessDeniedChanged, this, [this](bool on) { denied = on; });
    connect(boardLink.get(), &BoardLink::boardNotAnswering, this, [this](const QString &silent) {
        if (state == Waiting && (pinned.isEmpty() || silent == pinned))
            complete(CliOutcome::notAnswering(
                QStringLiteral("Board found on %1, but it does not answer: start Hyperload in USB "
                               "download mode again, or plug the board in again.")
                    .arg(silent)));
    });
    // A link that cannot run, or no longer can, would look like no board.
    connect(boardLink.get(), &BoardLink::linkFailed, this,
            [this](const QString &why) { complete(CliOutcome::noResources(why)); });
    deadline.start(seconds * 1000);
    if (!boardLink->startFailure().isEmpty()) {
        complete(CliOutcome::noResources(boardLink->startFailure()));
        return;
    }
    checkReady();
}

CliOutcome CliSession::runToEnd(int seconds, const Work &boardWork)
{
    QEventLoop loop;
    connect(this, &CliSession::done, &loop, &QEventLoop::quit);
    run(seconds, boardWork);
    while (!isDone())
        loop.exec();
    return result;
}

void CliSession::checkReady()
{
    if (state == Waiting && boardLink->IsConnected() && !boardLink->hwInfo().isEmpty())
        boardReady();
}

void CliSession::boardReady()
{
    deadline.stop();
    state = Working;
    readyCpu = textOrNull(cpuCodeForType(boardLink->cpuTypeValue()));
    event(QStringLiteral("board"), facts(QStringLiteral("ready")));
    output.record(port(), QStringLiteral("board ready: %1")
                              .arg(boardFactsFrom(boardLink->hwInfo()).lines.join(QStringLiteral(" / "))));
    // The window warns of a slow link on its home view; here nothing else
    // would tell why a run takes tens of times longer.
    if (usbSpeedIsSlow(boardLink->usbSpeed()))
        warn(QCoreApplication::translate(
            "TUsbDevice",
            "Board connected at USB full speed: flashing will be slow; try another port or cable"));
    // A stdout closed under the lines above has ended the session already:
    // its work must not start after the run said nothing was sent.
    if (state != Working)
        return;
    const std::optional<CliOutcome> over = work(*this);
    if (over)
        complete(*over);
}

// Nothing came in time: the board is let go first, so that what is on the
// bus can be looked at as another program would see it.
void CliSession::waitedTooLong()
{
    if (state != Waiting)
        return;
    sequence.reset();
    boardLink.reset();
    complete(missingBoard());
}

CliOutcome CliSession::missingBoard()
{
    const QList<PresentBoard> boards = pinned.isEmpty() ? BoardList::present() : BoardList::presentOn(pinned);
    if (boards.isEmpty() && pinned.isEmpty())
        return CliOutcome::noBoard(QCoreApplication::translate(
            "TMainWidget", "Board is not connected, or Hyperload is not in USB download mode"));
    if (boards.isEmpty())
        return CliOutcome::noBoard(QStringLiteral("No board on %1; boards present: %2.")
                                       .arg(pinned, portList(BoardList::present())));
    const PresentBoard &board = boards.constFirst();
    if (board.state == PresentBoard::Denied || denied)
        return CliOutcome::accessDenied(QCoreApplication::translate(
            "TMainWidget", "Board found, but access was denied: run 'tessalink-cli udev' for the steps"));
    if (board.state == PresentBoard::InUse)
        return CliOutcome::inUse(QStringLiteral("Board found on %1, but it is in use by another program: "
                                                "close that program and try again.")
                                     .arg(board.port));
    return CliOutcome::notAnswering(QStringLiteral("Board found on %1, but it did not answer in time: start "
                                                   "Hyperload in USB download mode again, or plug the board "
                                                   "in again.")
                                        .arg(board.port));
}

void CliSession::complete(const CliOutcome &outcome, bool said)
{
    if (state == Done)
        return;
    state = Done;
    deadline.stop();
    bootDeadline.stop();
    // An interruption ends the run here: no further step starts, and what
    // the sequence still says is past the board's end.
    if (sequence && sequence->isRunning())
        sequence->stop();
    endProgressLine();
    result = outcome;
    // A board that is there but cannot be used is still told of.
    static const QMap<QString, QString> states = {
        {QStringLiteral("not-answering"), QStringLiteral("not-answering")},
        {QStringLiteral("in-use"), QStringLiteral("in-use")},
        {QStringLiteral("access-denied"), QStringLiteral("denied")}};
    if (states.contains(outcome.word) && !port().isEmpty())
        event(QStringLiteral("board"), facts(states.value(outcome.word)));
    if (!outcome.ok() && !said && !outcome.reason.isEmpty())
        error(outcome.reason);
    // With no board found there is no board to end: the run's end says it.
    if (!port().isEmpty())
        event(QStringLiteral("finished"), {{QStringLiteral("scope"), QStringLiteral("board")},
                                           {QStringLiteral("code"), outcome.code},
                                           {QStringLiteral("ok"), outcome.ok()},
                                           {QStringLiteral("outcome"), outcome.word},
                                           {QStringLiteral("reason"), outcome.reason}});
    if (oneOfSeveral)
        output.setStatus(port(),
                         outcome.ok() ? QStringLiteral("done") : QStringLiteral("failed: ") + outcome.reason,
                         true);
    emit done(outcome);
}

std::optional<CliOutcome> CliSession::startSteps(const QList<FlashStep> &steps, int kind, int runMode)
{
    viewKind = kind;
    sequence = std::make_unique<FlashSequence>(boardLink.get());
    sequence->shareImageSums(imageSums);
    // Reading a large image for its sum takes a while, before any step.
    connect(sequence.get(), &FlashSequence::checkingSums, this, [this] {
        readingSums = true;
        say(QCoreApplication::translate("TConfigView", "Checking the images' SHA-256 ..."));
    });
    connect(sequence.get(), &FlashSequence::stepStarted, this, &CliSession::onStep);
    connect(sequence.get(), &FlashSequence::progress, this, &CliSession::onProgress);
    connect(sequence.get(), &FlashSequence::logLine, this, &CliSession::onLog);
    // A refusal is reported while start() runs: it is this call's answer.
    sequenceStarting = true;
    startRefusal.clear();
    connect(sequence.get(), &FlashSequence::finished, this, [this](bool ok, const QString &why) {
        if (sequenceStarting)
            startRefusal = why;
        else
            sequenceEnded(ok, why);
    });
    const bool started = sequence->start(steps, kind, runMode);
    sequenceStarting = false;
    if (!started)
        return CliOutcome::refused(startRefusal);
    return std::nullopt;
}

void CliSession::sequenceEnded(bool ok, const QString &reason)
{
    if (ok) {
        complete(CliOutcome::success());
        return;
    }
    switch (sequence->failure()) {
    // A file that disagrees with its sum is bad input, refused with nothing sent.
    case FlashSequence::BadImage: complete(CliOutcome::fileProblem(reason)); break;
    case FlashSequence::BoardLost: complete(CliOutcome::boardLost(reason)); break;
    case FlashSequence::Refused: complete(CliOutcome::refused(reason)); break;
    default: complete(CliOutcome::boardFailed(reason)); break;
    }
}

// The board leaves download mode to boot, so its answer may never come;
// the link says whether the command reached it.
std::optional<CliOutcome> CliSession::startBoot()
{
    booting = true;
    connect(boardLink.get(), &BoardLink::SendFinished, this, [this](bool ok) {
        if (!booting || state != Working)
            return;
        booting = false;
        if (!ok) {
            complete(CliOutcome::boardFailed(QStringLiteral("Boot Failed")));
            return;
        }
        say(QStringLiteral("Booting."));
        complete(CliOutcome::success());
    });
    bootDeadline.start(kBootWaitMs);
    boardLink->Boot();
    return std::nullopt;
}

// The link is stopped at once, whatever it waits for, so that every board
// of a run stops side by side rather than each as its session goes.
void CliSession::interrupt()
{
    if (boardLink)
        boardLink->requestStop();
    const QString cause = output.closed() ? QStringLiteral("Standard output was closed. ") : QString();
    if (state == Idle || state == Waiting) {
        state = Waiting;
        complete(CliOutcome::interrupted(cause
                                         + QStringLiteral("Interrupted while waiting for the board: "
                                                          "nothing was sent.")));
    } else if (state == Working && booting) {
        complete(CliOutcome::interrupted(cause
                                         + QStringLiteral("Interrupted while the board was asked to boot.")));
    } else if (state == Working && currentStep.isEmpty()) {
        complete(CliOutcome::interrupted(
            cause
            + (readingSums ? QStringLiteral("Interrupted while checking the images' SHA-256: nothing was sent.")
                           : QStringLiteral("Interrupted before the first step: nothing was sent."))));
    } else if (state == Working) {
        complete(CliOutcome::interrupted(
            cause
            + QStringLiteral("Interrupted during step \"%1\": the board holds a partial image.")
                  .arg(currentStep)));
    }
}

void CliSession::say(const QString &text)
{
    endProgressLine();
    log(QStringLiteral("info"), text);
    output.print(text, port(), oneOfSeveral);
}

void CliSession::warn(const QString &text)
{
    endProgressLine();
    log(QStringLiteral("warning"), text);
    output.printError(text, port(), oneOfSeveral);
}

void CliSession::error(const QString &text)
{
    endProgressLine();
    log(QStringLiteral("error"), text);
    output.printError(text, port(), oneOfSeveral);
}

void CliSession::log(const QString &kind, const QString &text)
{
    event(QStringLiteral("log"), {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}});
}

void CliSession::event(const QString &name, QJsonObject fields)
{
    if (!output.json())
        return;
    if (!port().isEmpty())
        fields.insert(QStringLiteral("port"), port());
    if (!fields.contains(QStringLiteral("cpu")) && !readyCpu.isUndefined())
        fields.insert(QStringLiteral("cpu"), readyCpu);
    else if (boardLink && boardLink->IsConnected() && !fields.contains(QStringLiteral("cpu")))
        fields.insert(QStringLiteral("cpu"), textOrNull(cpuCodeForType(boardLink->cpuTypeValue())));
    output.event(name, fields);
}

QJsonObject CliSession::facts(const QString &boardState) const
{
    const BoardFacts facts = boardFactsFrom(boardLink ? boardLink->hwInfo() : QString());
    const UsbSpeed speed =
        boardLink && boardLink->usbSpeed() != UsbSpeed::Unknown ? boardLink->usbSpeed() : listed.speed;
    const bool held = boardLink && boardLink->IsConnected();
    return {
        {QStringLiteral("cpu"), held ? textOrNull(cpuCodeForType(boardLink->cpuTypeValue())) : QJsonValue()},
        {QStringLiteral("cpuName"), textOrNull(facts.cpuName)},
        {QStringLiteral("memory"), textOrNull(facts.memory)},
        {QStringLiteral("storage"), textOrNull(facts.storage)},
        {QStringLiteral("usbSpeed"), usbSpeedName(speed)},
        {QStringLiteral("serial"), textOrNull(listed.serialNumber)},
        {QStringLiteral("state"), boardState},
        {QStringLiteral("info"), QJsonArray::fromStringList(facts.lines)}};
}

void CliSession::onStep(int number, int total, const QString &name, const QString &text)
{
    if (state == Done)
        return;
    endProgressLine();
    stepNumber = number;
    currentStep = stepLabel(name);
    currentKey = stepKey(viewKind, name);
    sinceProgress.invalidate();
    lastDecile = 0;
    event(QStringLiteral("step"), {{QStringLiteral("number"), number},
                                   {QStringLiteral("total"), total},
                                   {QStringLiteral("key"), currentKey},
                                   {QStringLiteral("label"), currentStep},
                                   {QStringLiteral("text"), text}});
    if (output.json()) {
        output.record(port(), text);
        return;
    }
    if (output.usesStatusBlock()) {
        output.record(port(), text);
        output.setStatus(port(), text, true);
    } else if (output.style() == CliOutput::Terminal && !oneOfSeveral) {
        output.record(port(), text);
        output.writeRaw(printableText(text));
        lineOpen = true;
    } else {
        output.print(text, port(), oneOfSeveral);
    }
    sinceProgress.start();
}

QString CliSession::progressText(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft) const
{
    const int percent = total > 0 ? int(sent * 100 / total) : 100;
    return QStringLiteral("%1 %2% %3 MB/s %4 left")
        .arg(currentStep)
        .arg(percent)
        .arg(double(bytesPerSecond) / 1e6, 0, 'f', 1)
        .arg(timeText(secondsLeft));
}

void CliSession::onProgress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft)
{
    if (state == Done)
        return;
    const bool last = sent >= total;
    const int percent = total > 0 ? int(sent * 100 / total) : 100;
    if (output.json()) {
        if (!last && sinceProgress.isValid() && sinceProgress.elapsed() < kJsonProgressMs)
            return;
        sinceProgress.start();
        event(QStringLiteral("progress"), {{QStringLiteral("number"), stepNumber},
                                           {QStringLiteral("key"), currentKey},
                                           {QStringLiteral("label"), currentStep},
                                           {QStringLiteral("sent"), sent},
                                           {QStringLiteral("total"), total},
                                           {QStringLiteral("percent"), percent},
                                           {QStringLiteral("bytesPerSecond"), bytesPerSecond},
                                           {QStringLiteral("secondsLeft"), secondsLeft}});
        return;
    }
    const QString text = progressText(sent, total, bytesPerSecond, secondsLeft);
    if (output.usesStatusBlock()) {
        output.setStatus(port(), text);
    } else if (output.style() == CliOutput::Terminal && !oneOfSeveral) {
        output.writeRaw(QStringLiteral("\r\033[K") + printableText(text));
        lineOpen = true;
    } else if (percent / 10 > lastDecile && sinceProgress.isValid()
               && sinceProgress.elapsed() >= kPlainProgressMs) {
        lastDecile = percent / 10;
        sinceProgress.start();
        output.print(text, port(), oneOfSeveral);
    }
}

void CliSession::onLog(const QString &text, FlashSequence::LogKind kind)
{
    if (state == Done)
        return;
    endProgressLine();
    log(kindName(kind), text);
    if (kind == FlashSequence::Error || kind == FlashSequence::Warning)
        output.printError(text, port(), oneOfSeveral);
    else
        output.print(text, port(), oneOfSeveral);
}

void CliSession::endProgressLine()
{
    if (lineOpen)
        output.writeRaw(QStringLiteral("\n"));
    lineOpen = false;
}
