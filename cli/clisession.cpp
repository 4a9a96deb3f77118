#include "cli/clisession.h"

#include "boardlink/boardlink.h"
#include "boardlink/usbtransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {
// How the loops below end.
const int kLoopDone = 1;
const int kLoopTimeout = 2;
const int kLoopInterrupted = 3;
const qint64 kJsonProgressMs = 250;

void writeOut(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QString timeText(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--");
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0'))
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
}

CliSession::CliSession(OutputStyle outputStyle, const QString &boardPort, QObject *parent)
    : QObject(parent), style(outputStyle), port(boardPort),
      boardLink(boardPort.isEmpty() ? new BoardLink(this) : new BoardLink(boardPort, this))
{
}

// The sequence goes first; the link's destructor stops a transfer after the
// packet in hand and releases the board.
CliSession::~CliSession()
{
    sequence.reset();
}

void CliSession::setOneOfSeveral()
{
    oneOfSeveral = true;
    if (style == Terminal)
        style = Plain;
}

QString CliSession::prefixed(const QString &text) const
{
    return oneOfSeveral ? port + QStringLiteral(": ") + text : text;
}

void CliSession::print(const QString &text) const
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        writeOut(prefixed(line) + QLatin1Char('\n'));
}

int CliSession::waitForBoard(int seconds)
{
    // The hardware information arrives just before the connection, and
    // either may have arrived already while another board was waited for.
    const auto ready = [this] { return boardLink->IsConnected() && !boardLink->hwInfo().isEmpty(); };
    if (ready())
        return boardReady();
    QEventLoop loop;
    bool denied = false;
    const auto checkReady = [&loop, &ready] {
        if (ready())
            loop.exit(kLoopDone);
    };
    connect(boardLink, &BoardLink::NewDeviceAttached, &loop, checkReady);
    connect(boardLink, &BoardLink::Connected, &loop, checkReady);
    connect(boardLink, &BoardLink::accessDeniedChanged, &loop, [&denied](bool d) { denied = d; });
    QTimer::singleShot(seconds * 1000, &loop, [&loop] { loop.exit(kLoopTimeout); });
    const int why = waitIn(loop);
    if (why == kLoopDone)
        return boardReady();
    if (why == kLoopInterrupted)
        return ExitInterrupted;
    if (denied) {
        error(QCoreApplication::translate(
            "TMainWidget", "Board found, but access was denied: run 'tessalink-cli udev' for the steps"));
        return ExitAccessDenied;
    }
    error(QCoreApplication::translate(
        "TMainWidget", "Board is not connected, or Hyperload is not in USB download mode"));
    return ExitNoBoard;
}

// The window warns of a slow link on its home view; here nothing else would
// tell why a run takes tens of times longer.
int CliSession::boardReady()
{
    if (usbSpeedIsSlow(boardLink->usbSpeed()))
        onLog(QCoreApplication::translate(
                  "TUsbDevice",
                  "Board connected at USB full speed: flashing will be slow; try another port or cable"),
              FlashSequence::Error);
    return ExitOk;
}

int CliSession::run(const QList<FlashStep> &steps, int viewKind, int runMode)
{
    if (const int code = start(steps, viewKind, runMode))
        return code;
    return finish();
}

int CliSession::start(const QList<FlashStep> &steps, int viewKind, int runMode)
{
    sequence = std::make_unique<FlashSequence>(boardLink);
    sequence->shareImageSums(imageSums);
    // Reading a large image for its sum takes a while, before any step.
    connect(sequence.get(), &FlashSequence::checkingSums, this,
            [this] { info(QCoreApplication::translate("TConfigView", "Checking the images' SHA-256 ...")); });
    connect(sequence.get(), &FlashSequence::stepStarted, this, &CliSession::onStep);
    connect(sequence.get(), &FlashSequence::progress, this, &CliSession::onProgress);
    connect(sequence.get(), &FlashSequence::logLine, this, &CliSession::onLog);
    connect(sequence.get(), &FlashSequence::finished, this, [this](bool ok, const QString &why) {
        sequenceDone = true;
        succeeded = ok;
        reason = why;
        if (waiting)
            waiting->exit(kLoopDone);
    });
    if (sequence->start(steps, viewKind, runMode))
        return ExitOk;
    endProgressLine();
    if (sequence->failure() == FlashSequence::Refused)
        error(QCoreApplication::translate("TConfigView", "An error occurred during flashing."));
    return ExitBoardFailed;
}

int CliSession::finish()
{
    QEventLoop loop;
    const int why = sequenceDone && !interrupted ? kLoopDone : waitIn(loop);
    endProgressLine();
    if (why == kLoopInterrupted) {
        if (currentStep.isEmpty())
            error(QStringLiteral("Interrupted while checking the images' SHA-256: nothing was sent."));
        else
            error(QStringLiteral("Interrupted during step \"%1\": the board holds a partial image.")
                      .arg(currentStep));
        return ExitInterrupted;
    }
    if (style == Json)
        writeJson({{QStringLiteral("event"), QStringLiteral("finished")},
                   {QStringLiteral("ok"), succeeded},
                   {QStringLiteral("reason"), reason}});
    if (succeeded)
        return ExitOk;
    // A file that disagrees with its sum is bad input, refused with nothing sent.
    if (sequence->failure() == FlashSequence::BadImage) {
        error(reason);
        return ExitFileProblem;
    }
    // The window says nothing of a board that went away, its status line
    // does; here the reason is all there is.
    error(reason);
    return ExitBoardFailed;
}

int CliSession::boot()
{
    startBoot();
    return finishBoot();
}

void CliSession::startBoot()
{
    // Booting, the board leaves download mode.
    connect(boardLink, &BoardLink::Connected, this, [this](bool on) {
        if (on)
            return;
        booted = true;
        if (waiting)
            waiting->exit(kLoopDone);
    });
    boardLink->Boot();
}

int CliSession::finishBoot()
{
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(kLoopTimeout); });
    const int why = booted && !interrupted ? kLoopDone : waitIn(loop);
    if (why == kLoopDone) {
        info(QStringLiteral("Booting."));
        return ExitOk;
    }
    if (why == kLoopInterrupted)
        return ExitInterrupted;
    error(QStringLiteral("The board did not boot."));
    return ExitBoardFailed;
}

void CliSession::interrupt()
{
    interrupted = true;
    if (waiting)
        waiting->exit(kLoopInterrupted);
}

int CliSession::waitIn(QEventLoop &loop)
{
    if (interrupted)
        return kLoopInterrupted;
    waiting = &loop;
    const int why = loop.exec();
    waiting = nullptr;
    return interrupted ? kLoopInterrupted : why;
}

void CliSession::error(const QString &text)
{
    lastErrorText = text;
    if (style == Json) {
        writeJson({{QStringLiteral("event"), QStringLiteral("log")},
                   {QStringLiteral("kind"), QStringLiteral("error")},
                   {QStringLiteral("text"), text}});
    }
    std::fputs((prefixed(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void CliSession::info(const QString &text) const
{
    if (style == Json)
        writeJson({{QStringLiteral("event"), QStringLiteral("log")},
                   {QStringLiteral("kind"), QStringLiteral("info")},
                   {QStringLiteral("text"), text}});
    else
        writeOut(prefixed(text) + QLatin1Char('\n'));
}

void CliSession::onStep(int number, int total, const QString &name, const QString &text)
{
    endProgressLine();
    currentStep = name.trimmed();
    if (currentStep.endsWith(QLatin1Char(':')))
        currentStep.chop(1);
    sinceProgress.invalidate();
    if (style == Json) {
        writeJson({{QStringLiteral("event"), QStringLiteral("step")},
                   {QStringLiteral("number"), number},
                   {QStringLiteral("total"), total},
                   {QStringLiteral("name"), currentStep},
                   {QStringLiteral("text"), text}});
        return;
    }
    writeOut(prefixed(text) + (style == Terminal ? QString() : QStringLiteral("\n")));
    lineOpen = style == Terminal;
}

void CliSession::onProgress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft)
{
    const bool last = sent >= total;
    if (style == Json) {
        if (!last && sinceProgress.isValid() && sinceProgress.elapsed() < kJsonProgressMs)
            return;
        sinceProgress.start();
        writeJson({{QStringLiteral("event"), QStringLiteral("progress")},
                   {QStringLiteral("sent"), sent},
                   {QStringLiteral("total"), total},
                   {QStringLiteral("bytesPerSecond"), bytesPerSecond},
                   {QStringLiteral("secondsLeft"), secondsLeft}});
        return;
    }
    if (style != Terminal)
        return;
    const int percent = total > 0 ? int(sent * 100 / total) : 100;
    writeOut(QStringLiteral("\r\033[K%1 %2% %3 MB/s %4 left")
                 .arg(currentStep)
                 .arg(percent)
                 .arg(double(bytesPerSecond) / 1e6, 0, 'f', 1)
                 .arg(timeText(secondsLeft)));
    lineOpen = true;
}

void CliSession::onLog(const QString &text, FlashSequence::LogKind kind)
{
    endProgressLine();
    if (style == Json) {
        writeJson({{QStringLiteral("event"), QStringLiteral("log")},
                   {QStringLiteral("kind"), kindName(kind)},
                   {QStringLiteral("text"), text}});
        return;
    }
    if (kind == FlashSequence::Error || kind == FlashSequence::Warning)
        std::fputs((prefixed(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    else
        writeOut(prefixed(text) + QLatin1Char('\n'));
}

void CliSession::endProgressLine()
{
    if (lineOpen)
        writeOut(QStringLiteral("\n"));
    lineOpen = false;
}

void CliSession::writeJson(QJsonObject object) const
{
    if (!port.isEmpty())
        object.insert(QStringLiteral("port"), port);
    writeOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
             + QLatin1Char('\n'));
}
