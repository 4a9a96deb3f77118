#pragma once
// One selection run on several boards at once, each on its own link with a
// sequence of its own: a board whose CPU cannot take every step is refused
// before anything is sent to it, with the reason, and the others go on; a
// board that fails (or is lost) fails alone. Its lines carry the board's
// port, and the end brings one summary line per board.

#include "flashing/flashsequence.h"
#include "flashing/flashsteps.h"

#include <QList>
#include <QObject>
#include <QString>

class BoardLink;

class AllBoardsRun : public QObject
{
    Q_OBJECT
public:
    struct Board {
        QString port;
        BoardLink *link = nullptr;
    };

    explicit AllBoardsRun(QList<Board> boards, QObject *parent = nullptr);

    // Starts every board that takes the steps; false when none does (the
    // refusals have been logged and finished() reported).
    bool start(const QList<FlashStep> &steps, int viewKind, int runMode);
    // Ends every board's run before its next step (see FlashSequence::stop).
    void stop();
    // Cuts every board's run short, as a user asks (see FlashSequence::cancel).
    void cancel();

    bool isRunning() const { return going > 0; }
    // How many boards' runs succeeded, of all the boards given.
    int succeeded() const { return okCount; }
    int boardCount() const { return int(boards.size()); }

signals:
    // `text` is plain text, already tagged with the board's port.
    void logLine(const QString &text, FlashSequence::LogKind kind);
    void boardStarted(BoardLink *link);
    void boardEnded(BoardLink *link, bool ok);
    // The bytes of one board's current step.
    void boardProgress(BoardLink *link, qint64 sent, qint64 total);
    // The bytes of every board's current step, summed.
    void progress(qint64 sent, qint64 total);
    // Every board has ended; ok only when each one succeeded.
    void finished(bool ok);

private:
    struct Entry {
        Board board;
        FlashSequence *sequence = nullptr;
        QString outcome; // for the summary
        bool ok = false;
        bool ended = false;
        qint64 sent = 0;
        qint64 total = 0;
    };

    void follow(Entry &entry);
    void ended(int index, bool ok, const QString &reason);
    void reportProgress();
    void summarise();

    QList<Board> boards;
    QList<Entry> entries;
    int going = 0;
    int okCount = 0;
};
