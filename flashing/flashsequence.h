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

class BoardLink;

class FlashSequence : public QObject
{
    Q_OBJECT
public:
    enum LogKind { Info, Error, Success };
    Q_ENUM(LogKind)
    // Why a run ended without success.
    // BadImage: a file's SHA-256 disagrees with its sum file, or the sum
    // file is malformed; nothing was sent, and finished's reason names the
    // file (it is not logged as well).
    enum Failure { NoFailure, Refused, StepFailed, BoardLost, Stopped, BadImage };
    Q_ENUM(Failure)

    explicit FlashSequence(BoardLink *link, QObject *parent = nullptr);

    // Whether the board as last reported takes every step of `steps`; a run
    // that would stop half-way must not change the board at all.
    static bool stepsCanStart(const QList<FlashStep> &steps, int cpuType, int runMode);

    // Hands the target system of `viewKind` to the link and starts the first
    // step. False when a run is under way, or when a step cannot start: then
    // nothing is sent and finished(false, ...) has been reported.
    bool start(const QList<FlashStep> &steps, int viewKind, int runMode);

    // Ends the run under way without starting its next step, reporting
    // finished(false, ...); the step in hand goes on until the link stops.
    void stop();

    bool isRunning() const { return running; }
    // True while logLine() repeats a line the board reported, which the
    // board link reports to everyone else as well.
    bool relaysBoardLine() const { return relayingBoardLine; }
    Failure failure() const { return lastFailure; }
    const QList<FlashStep> &steps() const { return stepList; }
    int runMode() const { return mode; }

signals:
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
    void onImagesChecked(const QList<ImageCheck> &checks);

private:
    void runStep();
    void end(Failure failure, const QString &why = QString());
    void logStepTime();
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
    int linkMaximum = 0;
    QElapsedTimer clock;
    QList<QPair<qint64, qint64>> samples;   // (ms on the clock, bytes sent)

    ImageChecker *checker = nullptr;
    QHash<QString, QByteArray> sums; // of the files sent, by path
    QElapsedTimer runClock;
    bool stepsBegan = false;
    bool relayingBoardLine = false;
};
