#pragma once
// The raw master of a pseudo-terminal as a QIODevice with readyRead, for
// the file protocols' tests: what the kernel takes no more of waits here
// until the master can be written again.

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

// With XMODEM_TRACE set, every read and write on the master goes to stderr
// with its time, for finding out who stopped talking.
inline void trace(const char *direction, const char *data, qint64 size)
{
    static const bool on = qEnvironmentVariableIsSet("XMODEM_TRACE");
    static QElapsedTimer clock;
    if (!on)
        return;
    if (!clock.isValid())
        clock.start();
    const QByteArray bytes(data, qsizetype(size));
    std::fprintf(
        stderr, "%8lld %s %5lld %s\n", clock.elapsed(), direction, size,
        (size > 16 ? bytes.left(8).toHex(' ') + " .. " + bytes.right(8).toHex(' ') : bytes.toHex(' '))
            .constData());
}

// The raw master as a QIODevice with readyRead; what the kernel takes no
// more of waits here until the master can be written again.
class MasterDevice : public QIODevice
{
public:
    explicit MasterDevice(int fd)
        : fd(fd), readable(fd, QSocketNotifier::Read), writable(fd, QSocketNotifier::Write)
    {
        connect(&readable, &QSocketNotifier::activated, this, [this] {
            readable.setEnabled(false); // again once the sender has read
            emit readyRead();
        });
        writable.setEnabled(false);
        connect(&writable, &QSocketNotifier::activated, this, &MasterDevice::flush);
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const ssize_t n = ::read(fd, data, size_t(max));
        if (n > 0)
            trace("<", data, n);
        readable.setEnabled(true);
        return n > 0 ? n : 0;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        queued.append(data, size);
        flush();
        return size;
    }

private:
    void flush()
    {
        while (!queued.isEmpty()) {
            const ssize_t n = ::write(fd, queued.constData(), size_t(queued.size()));
            if (n <= 0)
                break;
            trace(">", queued.constData(), n);
            queued.remove(0, n);
        }
        writable.setEnabled(!queued.isEmpty());
    }

    int fd;
    QSocketNotifier readable;
    QSocketNotifier writable;
    QByteArray queued;
};
