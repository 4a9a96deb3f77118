#pragma once
// Every board the program sees, each on a link of its own, and the one the
// user works with (the selected board). The first link is made at once and
// keeps to the first board it sees; once it has seen one, every other board
// in download mode on the bus gets a link pinned to its port as it appears
// (a port watch lists the bus through the device monitor the links share).
// A link stays for as long as the set: a board that leaves and comes back
// on its port is found again by its own link.
//
// No board is ever taken for another. The selection moves by itself only to
// the first board held while the selected link has held none, and to a
// board that arrives while the selected one is gone and no other is
// present; a board that leaves stays selected, and one that arrives while
// another is there waits until the user picks it. A board a link had not
// held before (a first board on the port, or another one than last time),
// appearing while a run goes on or after a board was lost, is announced
// (newBoard).

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class BoardLink;
class PortWatch;

class BoardSet : public QObject
{
    Q_OBJECT
public:
    // The links are children of `parent` (of the set where there is none),
    // so that they go after the set, which asks them all to stop first.
    explicit BoardSet(QObject *parent = nullptr);
    ~BoardSet() override;

    // What is on a link's port.
    enum Presence {
        Absent,       // nothing
        Connecting,   // a board in download mode, not held yet
        Held,         // held and identified
        Denied,       // a board this user may not open
        InUse,        // a board another program holds
        NotAnswering, // a board that did not answer its greeting
    };
    Q_ENUM(Presence)

    // In the order they were made; the first one from the start.
    QList<BoardLink *> links() const;
    BoardLink *firstLink() const;
    BoardLink *selected() const { return current; }
    Presence presence(BoardLink *link) const;
    bool isPresent(BoardLink *link) const { return presence(link) != Absent; }
    // Held and identified: it can be flashed.
    bool isReady(BoardLink *link) const { return presence(link) == Held; }
    int presentCount() const;
    // The port a link keeps to, or the port of its board; empty for the
    // first link before it has seen a board.
    static QString portOf(BoardLink *link);

    // The user picks `link`: false (nothing changes) while a run goes on
    // or for a link not of this set.
    bool select(BoardLink *link);
    // While a run goes on the selection stays, and boards that appear are
    // announced.
    void setRunGoing(bool going);
    bool runGoing() const { return running; }

signals:
    void linkAdded(BoardLink *link);
    // Its presence, its board or what is known of it changed.
    void boardChanged(BoardLink *link);
    void selectionChanged(BoardLink *link);
    // The board held by `link` is new to it (see above); it is the
    // selected one or waits to be picked.
    void newBoard(BoardLink *link);

private:
    struct Entry {
        BoardLink *link = nullptr;
        bool listed = false; // its port is on the bus
        bool denied = false;
        bool inUse = false;
        bool silent = false;
        bool everHeld = false;
        QString knownInfo; // of the board last held
    };

    Entry *entryOf(BoardLink *link);
    const Entry *entryOf(BoardLink *link) const;
    static Presence presenceOf(const Entry &entry);
    void follow(BoardLink *link);
    BoardLink *addLink(const QString &port);
    void portsListed(const QStringList &ports);
    void changed(BoardLink *link, Presence before);
    bool held(Entry &entry);
    void lost(Entry &entry);
    void setSelected(BoardLink *link);

    QObject *linkOwner;
    QList<Entry> entries;
    BoardLink *current = nullptr;
    PortWatch *watch = nullptr;
    QStringList onBus;           // the watch's last listing
    QSet<BoardLink *> lostLinks; // lost their board, which has not come back
    bool running = false;
    bool userChose = false;
};
