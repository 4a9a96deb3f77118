#pragma once
// One board of a run of the command line: waits for it, runs what the
// command does on it (a step list, a boot, a look at its information) and
// tells what happens through the run's output, as lines for a person
// (one redrawn in place on a terminal) or as JSON events. It never blocks:
// it reports its end once with done(), so several can run side by side,
// and boards may come and go while others run.

#include "boardlink/boardlist.h"
#include "cli/clioutcome.h"
#include "flashing/flashsequence.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class BoardLink;
class CliOutput;
class ImageSums;

class CliSession : public QObject
{
    Q_OBJECT
public:
    // What a command does on a board once it is ready: an outcome when that
    // is over at once (a refusal, or work that needs nothing more), none
    // while the work goes on (steps or a boot the session follows).
    using Work = std::function<std::optional<CliOutcome>(CliSession &)>;

    // On the first board found, or, with a `port`, only on the board there.
    explicit CliSession(CliOutput &output, const QString &port = QString(), QObject *parent = nullptr);
    // The sequence goes first; the link's destructor stops a transfer after
    // the packet in hand and releases the board.
    ~CliSession() override;

    // One of several boards at once: each text line starts with the port
    // and progress goes to the block of one line per board on a terminal.
    void setOneOfSeveral();
    // What a listing of the bus saw of the board (its serial number).
    void setListed(const PresentBoard &board) { listed = board; }
    // Sessions flashing the same files read each for its sum once.
    void shareImageSums(std::shared_ptr<ImageSums> sums) { imageSums = std::move(sums); }
    // The port pinned, or else the port of the board held.
    QString port() const;
    BoardLink *link() const { return boardLink.get(); }

    // Waits up to `seconds` for the board to be ready, then runs `work`;
    // done() follows once, after the board's last event.
    void run(int seconds, const Work &work);
    // The same, returning once it is done.
    CliOutcome runToEnd(int seconds, const Work &work);
    bool isDone() const { return state == Done; }
    CliOutcome outcome() const { return result; }

    // For a command's work: runs `steps`, or asks the board to boot; an
    // outcome when refused at once.
    std::optional<CliOutcome> startSteps(const QList<FlashStep> &steps, int viewKind, int runMode);
    std::optional<CliOutcome> startBoot();

    // Lines about this board: info on stdout, warnings and errors on
    // stderr; each also as a JSON "log" event.
    void say(const QString &text);
    void warn(const QString &text);
    void error(const QString &text);
    // A JSON event about this board: its port and CPU are added.
    void event(const QString &name, QJsonObject fields);
    // The board as a "board" event tells of it, in `state`.
    QJsonObject facts(const QString &state) const;

    // Ends the session with `outcome`, for work that ends later than it
    // started; an outcome that is no success is said first unless `said`.
    void complete(const CliOutcome &outcome, bool said = false);

    // Ends what the session waits for, as a termination signal asks.
    void interrupt();

signals:
    void done(const CliOutcome &outcome);

private:
    enum State { Idle, Waiting, Working, Done };

    void checkReady();
    void waitedTooLong();
    void boardReady();
    CliOutcome missingBoard();
    void sequenceEnded(bool ok, const QString &reason);
    void onStep(int number, int total, const QString &name, const QString &text);
    void onProgress(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft);
    void onLog(const QString &text, FlashSequence::LogKind kind);
    void log(const QString &kind, const QString &text);
    void endProgressLine();
    QString progressText(qint64 sent, qint64 total, qint64 bytesPerSecond, int secondsLeft) const;

    CliOutput &output;
    QString pinned;
    bool oneOfSeveral = false;
    PresentBoard listed;
    std::unique_ptr<BoardLink> boardLink;
    std::unique_ptr<FlashSequence> sequence;
    std::shared_ptr<ImageSums> imageSums;
    bool readingSums = false;
    Work work;
    State state = Idle;
    CliOutcome result;
    bool denied = false;
    // The CPU code of the board once it was ready: events about it name it
    // also after it left (a boot, a board lost mid-run).
    QJsonValue readyCpu{QJsonValue::Undefined};
    QTimer deadline;
    QTimer bootDeadline;
    int viewKind = 0;
    int stepNumber = 0;
    QString currentStep;
    QString currentKey;
    bool sequenceStarting = false;
    QString startRefusal;
    bool booting = false;
    bool lineOpen = false;
    QElapsedTimer sinceProgress;
    int lastDecile = 0;
};
