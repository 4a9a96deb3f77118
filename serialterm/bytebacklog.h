#pragma once
// The last bytes received, for a receive view that was not shown while
// they came: when it is shown again it is given what it missed, as far as
// the backlog still holds it, so both views show the same stream.

#include <QByteArray>

class ByteBacklog
{
public:
    explicit ByteBacklog(qsizetype capacity = 256 * 1024) : capacity(capacity) {}

    void append(const QByteArray &bytes);
    // Bytes received since the start.
    qint64 total() const { return received; }
    // What came after `position` (a total() read earlier), at most the
    // backlog's capacity: older bytes are gone.
    QByteArray since(qint64 position) const;

private:
    qsizetype capacity;
    QByteArray kept;
    qint64 received = 0;
};
