#include "serialterm/bytebacklog.h"

void ByteBacklog::append(const QByteArray &bytes)
{
    received += bytes.size();
    kept.append(bytes);
    // Trimmed only once it holds twice what it keeps, so that each byte is
    // moved a bounded number of times.
    if (kept.size() > 2 * capacity)
        kept.remove(0, kept.size() - capacity);
}

QByteArray ByteBacklog::since(qint64 position) const
{
    const qint64 missed = received - position;
    if (missed <= 0)
        return {};
    const qsizetype available = qMin<qsizetype>(kept.size(), capacity);
    return kept.right(qsizetype(qMin<qint64>(missed, available)));
}
