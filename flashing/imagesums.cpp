#include "flashing/imagesums.h"

#include "boardlink/sha256hash.h"
#include "settings/imagesource.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <vector>

namespace {
// Large enough that the hash, not the calls, sets the pace.
const qint64 kChunk = qint64(4) << 20;

QString stampOf(const QFileInfo &info)
{
    return QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}
}

QByteArray ImageSums::readSum(const QString &path, const std::function<bool()> &stop)
{
    RegularFileOpen opened = RegularFileOpen::Missing;
    const std::unique_ptr<QIODevice> file = openImageSource(path, &opened);
    if (opened != RegularFileOpen::Opened)
        return QByteArray();
    Sha256Hash hash;
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    for (;;) {
        if (stop())
            return QByteArray();
        const qint64 got = file->read(buffer.data(), kChunk);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.addData(buffer.data(), got);
    }
    return hash.hexResult();
}

QByteArray ImageSums::sumOf(const QString &path, const std::function<bool()> &stop)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    const QString stamp = stampOf(info);
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Entry &entry = entries[key];
            if (!entry.reading && entry.stamp == stamp && !entry.sum.isEmpty())
                return entry.sum;
            if (!entry.reading) {
                entry.reading = true;
                break;
            }
            // Another run reads it: wait, still answering to our own stop.
            changed.wait_for(lock, std::chrono::milliseconds(50));
            if (stop())
                return QByteArray();
        }
    }
    const QByteArray sum = read(path, stop);
    // The time before and after the reading: a file written meanwhile may
    // have been read half old, half new, and is not kept for the next run.
    const bool unchanged = stampOf(QFileInfo(path)) == stamp;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Entry &entry = entries[key];
        entry.reading = false;
        entry.stamp = unchanged ? stamp : QString();
        entry.sum = unchanged ? sum : QByteArray();
    }
    changed.notify_all();
    return sum;
}
