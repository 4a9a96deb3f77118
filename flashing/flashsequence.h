#pragma once
// Runs the steps of one flashing run (or of a user-bin run or install) on
// the board link, one after the other, and reports what happens as plain
// data: which step started, how far its transfer is, the log lines and how
// the run ended. It knows no widget; whoever shows a run renders the reports.

#include "flashing/flashsteps.h"
#include "flashing/imagechecker.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class BoardLink;
class ImageSums;

class FlashSequence : public QObject
{
    Q_OBJECT
public:
    enum LogKind { Info, Error, Success, Warning };
    Q_ENUM(LogKind)
    // Why a run ended without success.
    // BadImage: a file cannot be sent (missing, not a regular file, empty,
    // 4 GiB or larger), its SHA-256 disagrees with its sum file, or the sum
    // file is malformed; nothing was sent, and finished's reason names the
    // file (it is not logged as well).
    // Cancelled: cancel() ended it; the log says what was cut.
    enum Failure { NoFailure, Refused, StepFailed, BoardLost, Stopped, BadImage, Cancelled };
    Q_ENUM(Failure)

    explicit FlashSequence(BoardLink *link, QObject *parent = nullptr);

    // Whether the board as last reported takes every step of `steps`; a run
    // that would stop half-way must not change the board at all.
    static bool stepsCanStart(const QList<FlashStep> &steps, int cpuType, int runMode);

    // Runs that send the same files side by side share one reading of each
    // for its sum; set before start(). Without it a run reads on its own.
    void shareImageSums(std::shared_ptr<ImageSums> sums) { imageSums = std::move(sums); }

    // Hands the target system of `viewKind` to the link and starts the first
    // step. False when a run is under way, or when a step cannot start: then
    // nothing is sent and finished(false, ...) has been reported.
    bool start(const QList<FlashStep> &steps, int viewKind, int runMode);

    // Ends the run under way without starting its next step, reporting
    // finished(false, ...); the step in hand goes on until the link stops.
    void stop();
    // Ends the run under way at once, as a user asks: the link stops the
    // step in hand after the packet it is sending, the log tells which
    // step was cut and that the board holds part of an image, and finished
    // reports Cancelled. The link stays ready for the next run, which waits
    // for the cut step to end on the board.
    void cancel();

    bool isRunning() const { return running; }
    // True while logLine() repeats a line the board reported, which the
    // board link reports to everyone else as well.
    bool relaysBoardLine() const { return relayingBoardLine; }
    Failure failure() const { return lastFailure; }
    const QList<FlashStep> &steps() const { return stepList; }
    int runMode() const { return mode; }

signals:
    // The files are being read to be checked against their sum files.
    void checkingSums();
    // `number` counts from 1; `text` is the translated progress text.
    void stepStarted(int number, int total, const QString &name, const QString &text);
    // Bytes of the current step's transfer; the rate is over the last few
    // seconds, 0 (and the time left -1) while it is not known yet.
    void progress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft);
    // Plain text, never markup.
    void logLine(const QString &text, FlashSequence::LogKind kind);
    void finished(bool ok, const QString &reason);

private slots:
    void onConnected(bool connected);
    void onReportLog(int logCatalog, QString msg);
    void onSendFinished(bool ok);
    void onSendMaxSize(int maxSize);
    void onSendCurrentPos(int pos);
    void onImagesChecked(const QList<ImageCheck> &checks, const QStringList &unusedLists);

private:
    void beginSteps();
    void runStep();
    bool sentWhatWasChecked();
    void end(Failure failure, const QString &why = QString());
    void logStepTime();
    QString stepTitle() const;
    bool stepSendsFile() const;
    qint64 stepSize(const FlashStep &step) const;
    void resetProgress();
    void reportProgress(qint64 sent);

    BoardLink *link = nullptr;
    QList<FlashStep> stepList;
    int mode = FlashMode;
    int current = 0;
    bool running = false;
    Failure lastFailure = NoFailure;

    qint64 bytesTotal = 0;
    qint64 bytesTaken = 0; // of the step's transfer, as the board took them
    int linkMaximum = 0;
    QElapsedTimer clock;
    QList<QPair<qint64, qint64>> samples;   // (ms on the clock, bytes sent)

    std::shared_ptr<ImageSums> imageSums;
    ImageChecker *checker = nullptr;
    QHash<QString, QByteArray> sums; // checked against a sum file, by path
    QByteArray sentSum;              // of the bytes the step in hand sent
    QElapsedTimer runClock;
    bool checked = false;       // the files passed their checks
    bool linkFinishing = false; // the link still ends a cancelled run
    bool stepsBegan = false;
    bool relayingBoardLine = false;
    bool boardGone = false; // lost while a step was in hand, which still ends
    QTimer lostWait{this};  // for that step's end
};
