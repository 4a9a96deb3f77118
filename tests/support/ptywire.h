#pragma once
// A cable between two pseudo-terminals' masters, for tests where the
// terminal opens one pseudo-terminal and a program playing the board runs
// on the other.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <unistd.h>

// One direction of the cable: what `from` gives goes to `to`, held back
// while `to` takes no more.
class Wire : public QObject
{
public:
    Wire(int from, int to)
        : from(from), to(to), readable(from, QSocketNotifier::Read), writable(to, QSocketNotifier::Write)
    {
        writable.setEnabled(false);
        connect(&readable, &QSocketNotifier::activated, this, &Wire::carry);
        connect(&writable, &QSocketNotifier::activated, this, &Wire::flush);
    }

private:
    void carry()
    {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(from, buffer, sizeof buffer)) > 0)
            queued.append(buffer, n);
        flush();
    }
    void flush()
    {
        while (!queued.isEmpty()) {
            const ssize_t n = ::write(to, queued.constData(), size_t(queued.size()));
            if (n <= 0)
                break;
            queued.remove(0, n);
        }
        writable.setEnabled(!queued.isEmpty());
        // Stop taking more while the other side is full.
        readable.setEnabled(queued.size() < (1 << 20));
    }

    int from;
    int to;
    QSocketNotifier readable;
    QSocketNotifier writable;
    QByteArray queued;
};
