#pragma once
// One run of the command line against the board: waits for it, runs a step
// list on it and writes what happens to stdout (a line redrawn in place on a
// terminal, plain lines otherwise, or one JSON object per event).

#include "flashing/flashsequence.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class BoardLink;
class ImageSums;
class QEventLoop;

// The exit codes, as --help and the README list them.
enum ExitCode {
    ExitOk = 0,
    ExitBoardFailed = 1,    // the board failed, or was lost, mid-run
    ExitUsage = 2,
    ExitNoBoard = 3,
    ExitAccessDenied = 4,
    ExitFileProblem = 5,    // found before anything was sent
    ExitInterrupted = 130,
};

class CliSession : public QObject
{
    Q_OBJECT
public:
    enum OutputStyle { Terminal, Plain, Json };

    // On the first board found, or, with a `port`, only on the board there.
    explicit CliSession(OutputStyle style, const QString &port = QString(), QObject *parent = nullptr);
    ~CliSession() override;

    // One of several boards at once: each text line starts with the port
    // and nothing is redrawn in place, so the boards' lines can interleave.
    void setOneOfSeveral();
    // Sessions flashing the same files at once read each for its sum once.
    void shareImageSums(std::shared_ptr<ImageSums> sums) { imageSums = std::move(sums); }
    QString pinnedPort() const { return port; }

    // Waits up to `seconds` for a board whose CPU is known; ExitOk, or the
    // code that says why there is none.
    int waitForBoard(int seconds);
    BoardLink *link() const { return boardLink; }

    // Runs `steps` to the end; the exit code.
    int run(const QList<FlashStep> &steps, int viewKind, int runMode);
    // The same in two halves, so that several boards can run at once:
    // start() gives ExitOk once the steps are under way, finish() waits
    // for their end.
    int start(const QList<FlashStep> &steps, int viewKind, int runMode);
    int finish();
    // Asks the board to boot; the exit code.
    int boot();
    // The same in two halves: startBoot() asks, finishBoot() waits for it to leave.
    void startBoot();
    int finishBoot();

    // Lines of output as they are, each after the port for one of several.
    void print(const QString &text) const;
    // The last error said, for a board's summary line.
    QString lastError() const { return lastErrorText; }

    // Ends what the session waits for, as a termination signal asks.
    void interrupt();

    // A message for the user: on stderr, or as a JSON "log" object.
    void error(const QString &text);
    void info(const QString &text) const;

private:
    void onStep(int number, int total, const QString &name, const QString &text);
    void onProgress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft);
    void onLog(const QString &text, FlashSequence::LogKind kind);
    void endProgressLine();
    void writeJson(QJsonObject object) const;
    int waitIn(QEventLoop &loop);
    int boardReady();

    QString prefixed(const QString &text) const;

    OutputStyle style;
    QString port;
    bool oneOfSeveral = false;
    BoardLink *boardLink = nullptr;
    std::unique_ptr<FlashSequence> sequence;
    std::shared_ptr<ImageSums> imageSums;
    bool sequenceDone = false;
    bool succeeded = false;
    QString reason;
    bool booted = false;
    QString lastErrorText;
    QString currentStep;
    bool lineOpen = false;
    QElapsedTimer sinceProgress;
    bool interrupted = false;
    QEventLoop *waiting = nullptr;
};
