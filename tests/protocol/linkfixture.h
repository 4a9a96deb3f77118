#pragma once
// A board link on a simulated board, with a stand-in view that records what
// the link tells it. The link is polled by hand, so every exchange a test sees
// is one it caused.

#include "boardlink/boardlink.h"
#include "boardlink/tusbdevcommand.h"
#include "sim/simulatedboard.h"
#include "tests/support/patternbytes.h"
#include "tests/support/polledlink.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <functional>

// Stands in for a view: the seven receiver slots, recording calls in order.
// Progress positions go to their own list so the event list stays readable.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList events;
    QList<int> positions;
    QStringList hwInfos;
    std::function<void(bool)> onFinished;
    std::function<void(const QString &)> onLog;
    std::function<void(const QString &)> onEvent;   // any recorded event, as recorded

    int count(const QString &event) const { return int(events.count(event)); }

private:
    void record(const QString &event)
    {
        events << event;
        if (onEvent)
            onEvent(event);
    }

public slots:
    void USBConnected(bool connected) { record(QStringLiteral("Connected(%1)").arg(int(connected))); }
    void USBReportLog(int logCatalog, QString msg)
    {
        record(QStringLiteral("Log(%1,%2)").arg(logCatalog).arg(msg));
        if (onLog)
            onLog(msg);
    }
    void USBSendFinished(bool ok)
    {
        record(QStringLiteral("Finished(%1)").arg(int(ok)));
        if (onFinished)
            onFinished(ok);
    }
    void USBSendMaxSize(int MaxSize) { record(QStringLiteral("Max(%1)").arg(MaxSize)); }
    void USBSendCurrentPos(int Pos)
    {
        positions << Pos;
    }
    void USBNewDeviceAttached(QString HwInfo)
    {
        record(QStringLiteral("NewDevice"));
        hwInfos << HwInfo;
    }
    void CpuRecognized() { record(QStringLiteral("CpuRecognized")); }
};

// A board of the given CPU that is back at once after a reset.
inline SimulatedBoard::Config boardConfig(const QString &cpuCode = QStringLiteral("210"))
{
    SimulatedBoard::Config config;
    config.cpuCode = cpuCode;
    config.resetMs = 0;
    return config;
}

struct LinkFixture {
    explicit LinkFixture(const SimulatedBoard::Config &config = boardConfig()) : board(config)
    {
        link = new PolledLink(&board);
        front = new BoardLink(link);
        boardLink = front;
        connectBoardLinkSignals(&receiver);
    }
    ~LinkFixture()
    {
        delete front;
        delete link;
        boardLink = nullptr;
    }
    LinkFixture(const LinkFixture &) = delete;
    LinkFixture &operator=(const LinkFixture &) = delete;

    // Finds and greets the board; the event list and marks start after it.
    bool attach()
    {
        link->poll();
        mark();
        return link->IsConnected();
    }
    void mark()
    {
        receiver.events.clear();
        receiver.positions.clear();
        commandMark = int(board.commandLog().size());
        exchangeMark = board.exchangeCount();
        transferMark = board.transfers().size();
    }
    // Commands the board received since the mark.
    QStringList commands() const { return board.commandLog().mid(commandMark); }
    // The n-th exchange after the mark (1 = the next one).
    int exchange(int n) const { return exchangeMark + n; }
    // Lengths of the bulk writes since the mark.
    QList<int> writeLengths() const
    {
        QList<int> lengths;
        const auto all = board.transfers();
        for (size_t i = transferMark; i < all.size(); ++i) {
            if (!all[i].in)
                lengths << int(all[i].length);
        }
        return lengths;
    }
    // Runs the event loop until the operation under way has ended.
    bool waitIdle(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return !link->IsBusy(); }, timeoutMs);
    }

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }

    QTemporaryDir files;
    SimulatedBoard board;
    PolledLink *link = nullptr;
    BoardLink *front = nullptr;   // what the views and receivers hold
    Receiver receiver;
    int commandMark = 0;
    int exchangeMark = 0;
    size_t transferMark = 0;
};
