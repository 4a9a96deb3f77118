#pragma once
// The window's list of boards, in the side menu above Quick Boot: one row
// per board present (and per board whose last run has not been seen since),
// with its port, CPU, memory and storage over its USB speed and state. Picking a
// row selects that board (not while a run goes on). Shown only while it has
// two rows or more: with one board the window looks as it always did.

#include <QHash>
#include <QList>
#include <QListWidget>
#include <QString>

class BoardLink;
class BoardSet;

class BoardListView : public QListWidget
{
    Q_OBJECT
public:
    explicit BoardListView(BoardSet *boards, QWidget *parent = nullptr);

    // A run on `link` began, or ended; its row shows it until the next.
    void runStarted(BoardLink *link);
    void runEnded(BoardLink *link, bool ok);
    // How far the current step of the run on `link` has come.
    void runProgress(BoardLink *link, qint64 sent, qint64 total);

    // The rows' links, top to bottom, and what a row says of its board.
    QList<BoardLink *> listedLinks() const { return rowLinks; }
    QString stateText(BoardLink *link) const;
    QString rowText(BoardLink *link) const;

    // Where it sits: its bottom on `bottom` of its parent, as high as its
    // rows need (a few at most; more scroll).
    void placeAbove(int bottom);

signals:
    // It was shown or hidden, as the number of boards crossed two.
    void shownChanged(bool shown);

private:
    enum RunState { Idle, Flashing, Done, Failed };
    struct Run {
        RunState state = Idle;
        qint64 total = 0;
        qint64 sent = 0;
    };

    void follow(BoardLink *link);
    void refresh();
    void picked(int row);
    bool listed(BoardLink *link) const;
    static QString speedText(BoardLink *link);

    BoardSet *boards;
    QList<BoardLink *> rowLinks;
    QHash<BoardLink *, Run> runs;
    int bottomEdge = 0;
    bool refreshing = false;
};
