#include "flashing/flashsequence.h"

#include "boardlink/boardlink.h"
#include "flashing/imagesdirectory.h"
#include "flashing/imagesums.h"
#include "flashing/progresstext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// The rate follows the last few seconds, so a stall or a burst shows soon
// without one slow packet swinging the time left.
const qint64 kRateWindowMs = 3000;
// A step in hand when the board goes reports its end at once; should it not,
// the run ends all the same.
const int kLostStepWaitMs = 2000;

// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trView(const char *text)
{
    return QCoreApplication::translate("TConfigView", text);
}

}

FlashSequence::FlashSequence(BoardLink *boardLink, QObject *parent)
    : QObject(parent), link(boardLink)
{
    lostWait.setSingleShot(true);
    lostWait.setInterval(kLostStepWaitMs);
    connect(&lostWait, &QTimer::timeout, this, [this] {
        if (running)
            end(BoardLost);
    });
    if (!link)
        return;
    connect(link, &BoardLink::Connected, this, &FlashSequence::onConnected);
    connect(link, &BoardLink::ReportLog, this, &FlashSequence::onReportLog);
    connect(link, &BoardLink::SendFinished, this, &FlashSequence::onSendFinished);
    connect(link, &BoardLink::SendMaxSize, this, &FlashSequence::onSendMaxSize);
    connect(link, &BoardLink::SendCurrentPos, this, &FlashSequence::onSendCurrentPos);
    connect(link, &BoardLink::sentBytesHashed, this, [this](const QByteArray &sum) {
        if (running && stepsBegan)
            sentSum = sum;
    });
    connect(link, &BoardLink::cancelDone, this, [this] {
        if (!linkFinishing || link->isCancelling())
            return;
        linkFinishing = false;
        beginSteps();
    });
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
        end(Refused, link ? stepRefusalMessage(steps, link->cpuTypeValue(), runMode) : QString());
        return false;
    }
    link->SetOsType(targetOsTypeForKind(viewKind));
    running = true;
    stepsBegan = false;
    checked = false;
    // What the link still reports of a cancelled run is not this run's.
    linkFinishing = link->isCancelling();
    sums.clear();
    runClock.start();
    // Nothing is sent before every file can be, and agrees with its sum file.
    QStringList files;
    for (const FlashStep &step : steps) {
        if (commandSendsFile(stepCall(step, link->cpuTypeValue(), runMode).command))
            files.append(step.arg);
    }
    delete checker;
    checker = new ImageChecker(imageSums, this);
    connect(checker, &ImageChecker::reading, this, [this] {
        if (running)
            emit checkingSums();
    });
    connect(checker, &ImageChecker::finished, this, &FlashSequence::onImagesChecked);
    checker->start(files, imagesDirectory);
    return true;
}

void FlashSequence::stop()
{
    if (running)
        end(Stopped);
}

void FlashSequence::cancel()
{
    if (!running)
        return;
    const bool cut = stepsBegan;
    // Ended first: what the link reports of the cut step is no longer heard.
    end(Cancelled);
    if (cut)
        link->cancelOperations();
}

void FlashSequence::onImagesChecked(const QList<ImageCheck> &checks, const QStringList &unusedLists)
{
    if (!running || sender() != checker)
        return;
    for (const ImageCheck &check : checks) {
        if (check.problem != ImageCheck::None) {
            // The reason is the whole report: whoever shows the run logs it.
            end(BadImage, check.message());
            return;
        }
        if (!check.sum.isEmpty())
            sums.insert(check.path, check.sum);
    }
    // A list that names none of the files would look like a checked run.
    for (const QString &list : unusedLists)
        emit logLine(tr("The sum file \"%1\" lists none of the images flashed: they are not checked "
                        "against it.")
                         .arg(QDir::toNativeSeparators(list)),
                     Warning);
    checked = true;
    beginSteps();
}

void FlashSequence::beginSteps()
{
    if (!running || !checked || linkFinishing)
        return;
    stepsBegan = true;
    runStep();
}

void FlashSequence::runStep()
{
    const FlashStep &step = stepList.at(current);
    resetProgress();
    bytesTotal = stepSize(step);
    sentSum.clear();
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

bool FlashSequence::stepSendsFile() const
{
    return commandSendsFile(stepCall(stepList.at(current), link->cpuTypeValue(), mode).command);
}

QString FlashSequence::stepTitle() const
{
    QString name = stepList.at(current).name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return tr("step %1 of %2, \"%3\"").arg(current + 1).arg(stepList.size()).arg(name);
}

// The file sent must be the file checked: one changed since it was read
// for its sum is not what the sum file vouches for.
bool FlashSequence::sentWhatWasChecked()
{
    const QString path = stepList.at(current).arg;
    const QByteArray checkedSum = sums.value(path);
    if (checkedSum.isEmpty() || checkedSum == sentSum)
        return true;
    logStepTime();
    emit logLine(tr("The image \"%1\" changed while it was being sent: the board holds a file whose "
                    "SHA-256 is not the one checked.")
                     .arg(QDir::toNativeSeparators(path)),
                 Error);
    end(StepFailed);
    return false;
}

void FlashSequence::end(Failure failure, const QString &why)
{
    // A step in hand is one that started and has not been reported ended.
    const bool stepInHand = running && stepsBegan && current < stepList.size();
    running = false;
    lastFailure = failure;
    boardGone = false;
    lostWait.stop();
    // A stop while a large image is read for its sum must not read on.
    if (checker)
        checker->cancel();
    if (stepInHand && (failure == BoardLost || failure == Cancelled))
        logStepTime();
    if (stepsBegan)
        emit logLine(totalTimeText(runClock.elapsed()), Info);
    switch (failure) {
    case BadImage: emit finished(false, why); break;
    case NoFailure:
        emit logLine(trView(QT_TRANSLATE_NOOP("TConfigView", "All operations was completed successfully.")),
                     Success);
        emit finished(true, QString());
        break;
    case BoardLost:
        if (stepInHand)
            emit logLine(tr("The board was lost during %1.").arg(stepTitle()), Error);
        emit finished(false, trView(QT_TRANSLATE_NOOP("TConfigView", "The board was disconnected.")));
        break;
    case Stopped:
        emit finished(false,
                      trView(QT_TRANSLATE_NOOP("TConfigView", "The flash was stopped before its end.")));
        break;
    case Cancelled:
        if (stepInHand) {
            emit logLine(tr("Cancelled during %1: the board holds a partial image.").arg(stepTitle()), Error);
            emit logLine(trView(QT_TRANSLATE_NOOP("TConfigView",
                                                  "To abort the current operation, restart the board.")),
                         Error);
        } else {
            emit logLine(tr("Cancelled before the first step: nothing was sent."), Error);
        }
        emit finished(false, tr("The flash was cancelled."));
        break;
    case Refused:
    case StepFailed:
        emit finished(false, why.isEmpty() ? trView(
                                 QT_TRANSLATE_NOOP("TConfigView", "An error occurred during flashing."))
                                           : why);
        break;
    }
    stepsBegan = false;
}

qint64 FlashSequence::stepSize(const FlashStep &step) const
{
    const BoardCommand command = stepCall(step, link->cpuTypeValue(), mode).command;
    if (command == BoardCommand::SendCmdLine)
        return step.arg.toLatin1().size();
    return commandSendsFile(command) ? QFileInfo(step.arg).size() : 0;
}

void FlashSequence::onConnected(bool connected)
{
    if (!running || connected || boardGone)
        return;
    if (!stepsBegan) {
        end(BoardLost);
        return;
    }
    // The link still says how the step in hand failed; the run ends with
    // that step's end, so that the line naming it comes last.
    boardGone = true;
    lostWait.start();
}

void FlashSequence::onReportLog(int logCatalog, QString msg)
{
    if (!running || linkFinishing)
        return;
    relayingBoardLine = true;
    emit logLine(msg, logCatalog == 1 ? Error : Info);
    relayingBoardLine = false;
}

void FlashSequence::onSendFinished(bool ok)
{
    if (!running || !stepsBegan)
        return;
    if (boardGone) {
        end(BoardLost);
        return;
    }
    if (!ok) {
        end(StepFailed);
        return;
    }
    if (stepSendsFile() && !sentWhatWasChecked())
        return;
    logStepTime();
    // Of the bytes that went to the board, computed as they went.
    if (stepSendsFile() && !sentSum.isEmpty())
        emit logLine(tr("SHA-256 of %1: %2")
                         .arg(QFileInfo(stepList.at(current).arg).fileName(), QString::fromLatin1(sentSum)),
                     Info);
    current += 1;
    if (current < stepList.size())
        runStep();
    else
        end(NoFailure);
}

// The rate counts what the board took, which is the file's size only when
// the step went through.
void FlashSequence::logStepTime()
{
    const bool transfer = stepSize(stepList.at(current)) > 0;
    emit logLine(stepTimeText(current + 1, int(stepList.size()), clock.elapsed(), transfer ? bytesTaken : 0),
                 Info);
}

void FlashSequence::onSendMaxSize(int maxSize)
{
    if (!running || !stepsBegan)
        return;
    linkMaximum = maxSize;
    // A step whose size the sequence cannot tell counts in the link's units.
    if (bytesTotal <= 0)
        bytesTotal = maxSize;
    reportProgress(samples.isEmpty() ? 0 : samples.constLast().second);
}

void FlashSequence::onSendCurrentPos(int pos)
{
    if (!running || !stepsBegan)
        return;
    // The link scales positions down for sources past 2 GiB.
    const qint64 sent = linkMaximum > 0 ? bytesTotal * pos / linkMaximum : pos;
    reportProgress(qMin(sent, bytesTotal));
}

void FlashSequence::resetProgress()
{
    bytesTotal = 0;
    bytesTaken = 0;
    linkMaximum = 0;
    samples.clear();
    clock.start();
}

void FlashSequence::reportProgress(qint64 sent)
{
    bytesTaken = sent;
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
