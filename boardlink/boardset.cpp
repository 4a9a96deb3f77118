#include "boardlink/boardset.h"

#include "boardlink/boardlink.h"
#include "boardlink/portwatch.h"
#include "boardlink/tusbdevcommand.h"

#include <memory>

BoardSet::BoardSet(QObject *parent) : QObject(parent), linkOwner(parent ? parent : this)
{
    auto first = std::make_unique<TUsbDevCommand>();
    first->pinToFirstBoardSeen();
    auto *link = new BoardLink(std::move(first), linkOwner);
    entries.append(Entry());
    entries.last().link = link;
    current = link;
    follow(link);
    // Other boards get their links once the first one has seen its board,
    // so that no two links ever look at the same one.
    watch = new PortWatch(this);
    connect(watch, &PortWatch::portsChanged, this, &BoardSet::portsListed);
}

// Asked side by side, the links stop at once; each is then waited for as it
// goes with its parent.
BoardSet::~BoardSet()
{
    delete watch;
    for (const Entry &entry : std::as_const(entries)) {
        entry.link->disconnect(this);
        entry.link->requestStop();
    }
}

QList<BoardLink *> BoardSet::links() const
{
    QList<BoardLink *> all;
    for (const Entry &entry : entries)
        all << entry.link;
    return all;
}

BoardLink *BoardSet::firstLink() const { return entries.constFirst().link; }

BoardSet::Entry *BoardSet::entryOf(BoardLink *link)
{
    for (Entry &entry : entries) {
        if (entry.link == link)
            return &entry;
    }
    return nullptr;
}

const BoardSet::Entry *BoardSet::entryOf(BoardLink *link) const
{
    return const_cast<BoardSet *>(this)->entryOf(link);
}

BoardSet::Presence BoardSet::presenceOf(const Entry &entry)
{
    if (entry.link->IsConnected())
        return Held;
    if (entry.denied)
        return Denied;
    if (entry.inUse)
        return InUse;
    if (entry.silent)
        return NotAnswering;
    return entry.listed ? Connecting : Absent;
}

BoardSet::Presence BoardSet::presence(BoardLink *link) const
{
    const Entry *entry = entryOf(link);
    return entry ? presenceOf(*entry) : Absent;
}

int BoardSet::presentCount() const
{
    int count = 0;
    for (const Entry &entry : entries)
        count += presenceOf(entry) != Absent ? 1 : 0;
    return count;
}

QString BoardSet::portOf(BoardLink *link)
{
    if (!link)
        return QString();
    return link->pinnedPort().isEmpty() ? link->port() : link->pinnedPort();
}

void BoardSet::follow(BoardLink *link)
{
    // Each report changes what is known of the link and is told on; the
    // presence before it decides what an arrival is.
    const auto report = [this, link](auto change) {
        Entry *entry = entryOf(link);
        if (!entry)
            return;
        const Presence before = presenceOf(*entry);
        change(*entry);
        changed(link, before);
    };
    connect(link, &BoardLink::Connected, this, [this, link, report](bool on) {
        bool announce = false;
        report([this, on, &announce](Entry &entry) {
            entry.silent = entry.silent && !on;
            if (on)
                announce = held(entry);
            else
                lost(entry);
        });
        // Once the selection has followed it, if it does.
        if (announce)
            emit newBoard(link);
    });
    connect(link, &BoardLink::accessDeniedChanged, this,
            [report](bool denied) { report([denied](Entry &entry) { entry.denied = denied; }); });
    connect(link, &BoardLink::inUseChanged, this,
            [report](bool inUse) { report([inUse](Entry &entry) { entry.inUse = inUse; }); });
    connect(link, &BoardLink::boardNotAnswering, this,
            [report](const QString &) { report([](Entry &entry) { entry.silent = true; }); });
    connect(link, &BoardLink::linkFailed, this, [report](const QString &) { report([](Entry &) {}); });
    connect(link, &BoardLink::portPinned, this, [this] { portsListed(onBus); });
}

BoardLink *BoardSet::addLink(const QString &port)
{
    auto *link = new BoardLink(port, linkOwner);
    entries.append(Entry());
    entries.last().link = link;
    entries.last().listed = true;
    follow(link);
    emit linkAdded(link);
    return link;
}

// The links already there learn first whether their port is listed, so
// that a board coming with the same listing is never taken for one that
// seems gone only because it was not looked at yet.
void BoardSet::portsListed(const QStringList &ports)
{
    onBus = ports;
    for (int i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        const QString port = entry.link->pinnedPort();
        const bool listed = !port.isEmpty() && ports.contains(port);
        if (listed == entry.listed)
            continue;
        const Presence before = presenceOf(entry);
        entry.listed = listed;
        // A board that went is no longer silent: plugged in again it is
        // another try.
        if (!listed)
            entry.silent = false;
        changed(entry.link, before);
    }
    if (firstLink()->pinnedPort().isEmpty())
        return;
    for (const QString &port : ports) {
        bool known = false;
        for (const Entry &entry : std::as_const(entries))
            known = known || entry.link->pinnedPort() == port;
        if (!known)
            changed(addLink(port), Absent);
    }
}

// Whether the board is to be announced: a first board on the link, or
// one that is not the board it held last, while a run goes on or after a
// board was lost (this one's before it, most of all).
bool BoardSet::held(Entry &entry)
{
    const QString info = entry.link->hwInfo();
    const bool known = !entry.knownInfo.isEmpty() && entry.knownInfo == info;
    const bool swapped = !entry.knownInfo.isEmpty() && !known;
    const bool announce = !known && (running || !lostLinks.isEmpty() || swapped);
    entry.knownInfo = info;
    entry.everHeld = true;
    lostLinks.remove(entry.link);
    return announce;
}

void BoardSet::lost(Entry &entry)
{
    if (entry.everHeld)
        lostLinks.insert(entry.link);
}

void BoardSet::changed(BoardLink *link, Presence before)
{
    const Entry *entry = entryOf(link);
    const Entry *selectedEntry = entryOf(current);
    if (entry && selectedEntry && link != current && !running) {
        const Presence now = presenceOf(*entry);
        // Until a board was held, the first board held is the one to use.
        const bool firstHeld = !userChose && now == Held && before != Held && !selectedEntry->everHeld;
        // The one board there, arrived while the selected one is gone.
        const bool onlyArrival =
            before == Absent && now != Absent && presenceOf(*selectedEntry) == Absent && presentCount() == 1;
        if (firstHeld || onlyArrival)
            setSelected(link);
    }
    emit boardChanged(link);
}

bool BoardSet::select(BoardLink *link)
{
    if (running || !entryOf(link))
        return false;
    userChose = true;
    lostLinks.clear();
    setSelected(link);
    return true;
}

void BoardSet::setSelected(BoardLink *link)
{
    if (link == current)
        return;
    current = link;
    emit selectionChanged(link);
}

void BoardSet::setRunGoing(bool going) { running = going; }
