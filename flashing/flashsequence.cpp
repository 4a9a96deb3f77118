#include "flashing/flashsequence.h"

#include "boardlink/boardlink.h"
#include "flashing/imagesdirectory.h"
#include "flashing/progresstext.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// The rate follows the last few seconds, so a stall or a burst shows soon
// without one slow packet swinging the time left.
const qint64 kRateWindowMs = 3000;

// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trView(const char *text)
{
    return QCoreApplication::translate("TConfigView", text);
}

bool sendsFile(BoardCommand command)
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
}

FlashSequence::FlashSequence(BoardLink *boardLink, QObject *parent)
    : QObject(parent), link(boardLink)
{
    if (!link)
        return;
    connect(link, &BoardLink::Connected, this, &FlashSequence::onConnected);
    connect(link, &BoardLink::ReportLog, this, &FlashSequence::onReportLog);
    connect(link, &BoardLink::SendFinished, this, &FlashSequence::onSendFinished);
    connect(link, &BoardLink::SendMaxSize, this, &FlashSequence::onSendMaxSize);
    connect(link, &BoardLink::SendCurrentPos, this, &FlashSequence::onSendCurrentPos);
}

bool FlashSequence::stepsCanStart(const QList<FlashStep> &steps, int cpuType, int runMode)
{
    for (const FlashStep &step : steps) {
        if (stepCall(step, cpuType, runMode).command == BoardCommand::None)
            return false;
    }
    return true;
}

bool FlashSequence::start(const QList<FlashStep> &steps, int viewKind, int runMode)
{
    if (running)
        return false;
    stepList = steps;
    mode = runMode;
    current = 0;
    lastFailure = NoFailure;
    if (!link || steps.isEmpty() || !stepsCanStart(steps, link->cpuTypeValue(), runMode)) {
        end(Refused);
        return false;
    }
    link->SetOsType(targetOsTypeForKind(viewKind));
    running = true;
    stepsBegan = false;
    sums.clear();
    runClock.start();
    // Nothing is sent before every file agrees with its sum file.
    QStringList files;
    for (const FlashStep &step : steps) {
        if (sendsFile(stepCall(step, link->cpuTypeValue(), runMode).command))
            files.append(step.arg);
    }
    delete checker;
    checker = new ImageChecker(this);
    connect(checker, &ImageChecker::finished, this, &FlashSequence::onImagesChecked);
    checker->start(files, imagesDirectory);
    return true;
}

void FlashSequence::stop()
{
    if (running)
        end(Stopped);
}

void FlashSequence::onImagesChecked(const QList<ImageCheck> &checks)
{
    if (!running || sender() != checker)
        return;
    for (const ImageCheck &check : checks) {
        if (check.problem != ImageCheck::None) {
            // The reason is the whole report: whoever shows the run logs it.
            end(BadImage, check.message());
            return;
        }
        sums.insert(check.path, check.sum);
    }
    stepsBegan = true;
    runStep();
}

void FlashSequence::runStep()
{
    const FlashStep &step = stepList.at(current);
    resetProgress();
    bytesTotal = stepSize(step);
    if (sums.contains(step.arg))
        emit logLine(tr("SHA-256 of %1: %2")
                         .arg(QFileInfo(step.arg).fileName(), QString::fromLatin1(sums.value(step.arg))),
                     Info);
    emit stepStarted(current + 1, int(stepList.size()), step.name,
                     actionMessage(stepList, current, mode));
    // A receiver may have stopped the run on hearing of the step.
    if (!running)
        return;
    const StepCall call = stepCall(step, link->cpuTypeValue(), mode);
    // The link may finish the step, and start the next one through
    // onSendFinished, before this call returns.
    if (!startStepCall(link, call))
        end(StepFailed);
}

void FlashSequence::end(Failure failure, const QString &why)
{
    running = false;
    lastFailure = failure;
    // A stop while a large image is read for its sum must not read on.
    if (checker)
        checker->cancel();
    if (stepsBegan)
        emit logLine(totalTimeText(runClock.elapsed()), Info);
    stepsBegan = false;
    switch (failure) {
    case BadImage: emit finished(false, why); break;
    case NoFailure:
        emit logLine(trView(QT_TRANSLATE_NOOP("TConfigView", "All operations was completed successfully.")),
                     Success);
        emit finished(true, QString());
        break;
    case BoardLost:
        emit finished(false, trView(QT_TRANSLATE_NOOP("TConfigView", "The board was disconnected.")));
        break;
    case Stopped:
        emit finished(false,
                      trView(QT_TRANSLATE_NOOP("TConfigView", "The flash was stopped before its end.")));
        break;
    case Refused:
    case StepFailed:
        emit finished(false, trView(QT_TRANSLATE_NOOP("TConfigView", "An error occurred during flashing.")));
        break;
    }
}

qint64 FlashSequence::stepSize(const FlashStep &step) const
{
    const BoardCommand command = stepCall(step, link->cpuTypeValue(), mode).command;
    if (command == BoardCommand::SendCmdLine)
        return step.arg.toLatin1().size();
    return sendsFile(command) ? QFileInfo(step.arg).size() : 0;
}

void FlashSequence::onConnected(bool connected)
{
    if (running && !connected)
        end(BoardLost);
}

void FlashSequence::onReportLog(int logCatalog, QString msg)
{
    if (!running)
        return;
    relayingBoardLine = true;
    emit logLine(msg, logCatalog == 1 ? Error : Info);
    relayingBoardLine = false;
}

void FlashSequence::onSendFinished(bool ok)
{
    if (!running)
        return;
    if (!ok) {
        end(StepFailed);
        return;
    }
    logStepTime();
    current += 1;
    if (current < stepList.size())
        runStep();
    else
        end(NoFailure);
}

void FlashSequence::logStepTime()
{
    const bool transfer = stepSize(stepList.at(current)) > 0;
    emit logLine(stepTimeText(current + 1, int(stepList.size()), clock.elapsed(), transfer ? bytesTotal : 0),
                 Info);
}

void FlashSequence::onSendMaxSize(int maxSize)
{
    if (!running)
        return;
    linkMaximum = maxSize;
    // A step whose size the sequence cannot tell counts in the link's units.
    if (bytesTotal <= 0)
        bytesTotal = maxSize;
    reportProgress(samples.isEmpty() ? 0 : samples.constLast().second);
}

void FlashSequence::onSendCurrentPos(int pos)
{
    if (!running)
        return;
    // The link scales positions down for sources past 2 GiB.
    const qint64 sent = linkMaximum > 0 ? bytesTotal * pos / linkMaximum : pos;
    reportProgress(qMin(sent, bytesTotal));
}

void FlashSequence::resetProgress()
{
    bytesTotal = 0;
    linkMaximum = 0;
    samples.clear();
    clock.start();
}

void FlashSequence::reportProgress(qint64 sent)
{
    const qint64 now = clock.elapsed();
    samples.append({now, sent});
    while (samples.size() > 2 && now - samples.at(1).first >= kRateWindowMs)
        samples.removeFirst();
    const qint64 spanMs = now - samples.constFirst().first;
    const qint64 gained = sent - samples.constFirst().second;
    const qint64 rate = spanMs > 0 && gained > 0 ? gained * 1000 / spanMs : 0;
    const int secondsLeft = rate > 0 ? int((bytesTotal - sent + rate - 1) / rate) : -1;
    emit progress(sent, bytesTotal, rate, secondsLeft);
}
