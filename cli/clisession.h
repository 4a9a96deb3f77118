#pragma once
// One run of the command line against the board: waits for it, runs a step
// list on it and writes what happens to stdout (a line redrawn in place on a
// terminal, plain lines otherwise, or one JSON object per event).

#include "flashing/flashsequence.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>

class BoardLink;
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

    CliSession(OutputStyle style, QObject *parent = nullptr);
    ~CliSession() override;

    // Waits up to `seconds` for a board whose CPU is known; ExitOk, or the
    // code that says why there is none.
    int waitForBoard(int seconds);
    BoardLink *link() const { return boardLink; }

    // Runs `steps` to the end; the exit code.
    int run(const QList<FlashStep> &steps, int viewKind, int runMode);
    // Asks the board to boot; the exit code.
    int boot();

    // Ends what the session waits for, as a termination signal asks.
    void interrupt();

    // A message for the user: on stderr, or as a JSON "log" object.
    void error(const QString &text) const;
    void info(const QString &text) const;

private:
    void onStep(int number, int total, const QString &name, const QString &text);
    void onProgress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft);
    void onLog(const QString &text, FlashSequence::LogKind kind);
    void endProgressLine();
    void writeJson(const QJsonObject &object) const;
    int waitIn(QEventLoop &loop);

    OutputStyle style;
    BoardLink *boardLink = nullptr;
    QString currentStep;
    bool lineOpen = false;
    QElapsedTimer sinceProgress;
    bool interrupted = false;
    QEventLoop *waiting = nullptr;
};
