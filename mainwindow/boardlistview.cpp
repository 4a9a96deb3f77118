#include "mainwindow/boardlistview.h"

#include "boardlink/boardfacts.h"
#include "boardlink/boardlink.h"
#include "boardlink/boardreply.h"
#include "boardlink/boardset.h"

#include <QStringList>

namespace {
constexpr int kRowHeight = 38;
constexpr int kMostRowsShown = 4;
} // namespace

BoardListView::BoardListView(BoardSet *boards, QWidget *parent) : QListWidget(parent), boards(boards)
{
    setObjectName(QStringLiteral("boardList"));
    setAccessibleName(tr("Boards"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setStyleSheet(QStringLiteral("QListWidget{background:white;border:1px solid rgb(200,204,208)}"));
    hide();
    for (BoardLink *link : boards->links())
        follow(link);
    connect(boards, &BoardSet::linkAdded, this, [this](BoardLink *link) {
        follow(link);
        refresh();
    });
    connect(boards, &BoardSet::boardChanged, this, &BoardListView::refresh);
    connect(boards, &BoardSet::selectionChanged, this, &BoardListView::refresh);
    connect(this, &QListWidget::currentRowChanged, this, &BoardListView::picked);
    refresh();
}

void BoardListView::follow(BoardLink *link)
{
    connect(link, &BoardLink::NewDeviceAttached, this, &BoardListView::refresh);
    connect(link, &BoardLink::usbSpeedChanged, this, &BoardListView::refresh);
}

void BoardListView::runStarted(BoardLink *link)
{
    // The outcome of an earlier run of a board that has gone is told no more.
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->state != Flashing && !boards->isPresent(it.key()))
            it->state = Idle;
    }
    runs[link] = Run{Flashing, 0, 0};
    refresh();
}

void BoardListView::runProgress(BoardLink *link, qint64 sent, qint64 total)
{
    Run &run = runs[link];
    const auto percent = [](const Run &of) { return of.total > 0 ? of.sent * 100 / of.total : -1; };
    const qint64 before = percent(run);
    run.sent = sent;
    run.total = total;
    // A row is written again only when its percent changes.
    if (run.state == Flashing && percent(run) != before)
        refresh();
}

void BoardListView::runEnded(BoardLink *link, bool ok)
{
    runs[link].state = ok ? Done : Failed;
    refresh();
}

bool BoardListView::listed(BoardLink *link) const
{
    const auto run = runs.constFind(link);
    return boards->isPresent(link) || (run != runs.cend() && run->state != Idle);
}

QString BoardListView::speedText(BoardLink *link)
{
    switch (link->usbSpeed()) {
    case UsbSpeed::Low: return tr("low speed");
    case UsbSpeed::Full: return tr("full speed");
    case UsbSpeed::High: return tr("high speed");
    case UsbSpeed::Super: return tr("super speed");
    default: return QString();
    }
}

QString BoardListView::stateText(BoardLink *link) const
{
    const Run run = runs.value(link);
    if (run.state == Failed)
        return tr("failed");
    switch (boards->presence(link)) {
    case BoardSet::Absent: return tr("not connected");
    case BoardSet::Connecting: return tr("connecting");
    case BoardSet::Denied: return tr("denied");
    case BoardSet::InUse: return tr("in use");
    case BoardSet::NotAnswering: return tr("not answering");
    case BoardSet::Held: break;
    }
    if (run.state == Flashing)
        return tr("flashing %1 %").arg(run.total > 0 ? run.sent * 100 / run.total : 0);
    return run.state == Done ? tr("done") : tr("ready");
}

// "usb:1-2 · 4412 · 1GB / 16GB" over "high speed · ready". What the board
// says of itself is shown as text, as it is.
QString BoardListView::rowText(BoardLink *link) const
{
    QStringList facts{BoardSet::portOf(link)};
    QStringList state;
    if (link->IsConnected()) {
        const BoardFacts board = boardFactsFrom(link->hwInfo());
        // The CPU's short code where it is known: the row is narrow.
        const QString code = link->cpuTypeValue() != 0 ? cpuCodeForType(link->cpuTypeValue()) : QString();
        const QString cpu = code.isEmpty() ? board.cpuName : code;
        if (!cpu.isEmpty())
            facts << cpu;
        QStringList sizes;
        for (const QString &size : {board.memory, board.storage}) {
            if (!size.isEmpty())
                sizes << size;
        }
        if (!sizes.isEmpty())
            facts << sizes.join(QStringLiteral(" / "));
        const QString speed = speedText(link);
        if (!speed.isEmpty())
            state << speed;
    }
    state << stateText(link);
    const QString dot = QStringLiteral(" \u00b7 ");
    return facts.join(dot) + QLatin1Char('\n') + state.join(dot);
}

void BoardListView::refresh()
{
    QList<BoardLink *> shown;
    for (BoardLink *link : boards->links()) {
        if (listed(link))
            shown << link;
    }
    refreshing = true;
    if (shown != rowLinks) {
        clear();
        rowLinks = shown;
        for (BoardLink *link : std::as_const(rowLinks)) {
            auto *row = new QListWidgetItem(this);
            row->setSizeHint(QSize(0, kRowHeight));
            Q_UNUSED(link);
        }
    }
    for (int i = 0; i < rowLinks.size(); ++i) {
        QListWidgetItem *row = item(i);
        const QString text = rowText(rowLinks.at(i));
        if (row->text() != text) {
            row->setText(text);
            row->setToolTip(text);
        }
    }
    setCurrentRow(int(rowLinks.indexOf(boards->selected())));
    refreshing = false;
    const bool show = rowLinks.size() >= 2;
    if (show != isVisible()) {
        setVisible(show);
        emit shownChanged(show);
    }
    placeAbove(bottomEdge);
}

void BoardListView::placeAbove(int bottom)
{
    bottomEdge = bottom;
    const int rows = std::max(1, std::min(int(rowLinks.size()), kMostRowsShown));
    const int height = rows * kRowHeight + 2 * frameWidth();
    setGeometry(x(), bottom - height, width(), height);
}

// A board picked while a run goes on is not taken: the row of the one
// being worked with stays selected.
void BoardListView::picked(int row)
{
    if (refreshing || row < 0 || row >= rowLinks.size())
        return;
    if (!boards->select(rowLinks.at(row)))
        refresh();
}
