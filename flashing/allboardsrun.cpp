#include "flashing/allboardsrun.h"

#include "boardlink/boardlink.h"
#include "flashing/imagesums.h"

#include <memory>

AllBoardsRun::AllBoardsRun(QList<Board> boards, QObject *parent) : QObject(parent), boards(std::move(boards))
{}

bool AllBoardsRun::start(const QList<FlashStep> &steps, int viewKind, int runMode)
{
    entries.clear();
    okCount = 0;
    going = 0;
    // Every board's run reads each file once for its sum, not once a board.
    const auto sums = std::make_shared<ImageSums>();
    for (const Board &board : std::as_const(boards)) {
        Entry entry;
        entry.board = board;
        const int cpuType = board.link->cpuTypeValue();
        if (!FlashSequence::stepsCanStart(steps, cpuType, runMode)) {
            entry.ended = true;
            entry.outcome = tr("refused: %1").arg(stepRefusalMessage(steps, cpuType, runMode));
            emit logLine(QStringLiteral("[%1] %2").arg(board.port, entry.outcome), FlashSequence::Error);
        }
        entries.append(entry);
    }
    for (int i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        if (entry.ended)
            continue;
        entry.sequence = new FlashSequence(entry.board.link, this);
        entry.sequence->shareImageSums(sums);
        follow(entry);
        ++going;
    }
    if (going == 0) {
        summarise();
        emit finished(false);
        return false;
    }
    for (Entry &entry : entries) {
        if (!entry.sequence)
            continue;
        emit boardStarted(entry.board.link);
        entry.sequence->start(steps, viewKind, runMode);
    }
    return true;
}

void AllBoardsRun::follow(Entry &entry)
{
    const int index = int(&entry - entries.data());
    const QString port = entry.board.port;
    connect(entry.sequence, &FlashSequence::logLine, this,
            [this, port](const QString &text, FlashSequence::LogKind kind) {
                emit logLine(QStringLiteral("[%1] %2").arg(port, text), kind);
            });
    connect(entry.sequence, &FlashSequence::progress, this, [this, index](qint64 sent, qint64 total) {
        entries[index].sent = sent;
        entries[index].total = total;
        emit boardProgress(entries[index].board.link, sent, total);
        reportProgress();
    });
    connect(entry.sequence, &FlashSequence::finished, this,
            [this, index](bool ok, const QString &reason) { ended(index, ok, reason); });
}

void AllBoardsRun::reportProgress()
{
    qint64 sent = 0;
    qint64 total = 0;
    for (const Entry &entry : std::as_const(entries)) {
        sent += entry.sent;
        total += entry.total;
    }
    emit progress(sent, total);
}

void AllBoardsRun::ended(int index, bool ok, const QString &reason)
{
    Entry &entry = entries[index];
    if (entry.ended)
        return;
    entry.ended = true;
    entry.ok = ok;
    entry.outcome = ok ? tr("done") : tr("failed: %1").arg(reason);
    okCount += ok ? 1 : 0;
    --going;
    emit boardEnded(entry.board.link, ok);
    if (going > 0)
        return;
    summarise();
    emit finished(okCount == int(entries.size()));
}

void AllBoardsRun::summarise()
{
    for (const Entry &entry : std::as_const(entries))
        emit logLine(QStringLiteral("[%1] %2").arg(entry.board.port, entry.outcome),
                     entry.ok ? FlashSequence::Success : FlashSequence::Error);
}

void AllBoardsRun::stop()
{
    for (Entry &entry : entries) {
        if (entry.sequence && !entry.ended)
            entry.sequence->stop();
    }
}

void AllBoardsRun::cancel()
{
    for (Entry &entry : entries) {
        if (entry.sequence && !entry.ended)
            entry.sequence->cancel();
    }
}
