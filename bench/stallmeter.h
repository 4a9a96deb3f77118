#pragma once
// The longest time the event loop went without running a 5 ms timer, from
// restart() on: how long a window would have stood still.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallMeter
{
public:
    static constexpr int tickMs = 5;

    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(tickMs);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    void restart()
    {
        last = clock.nsecsElapsed();
        longest = 0;
    }
    // Up to now, so a stall still going on counts too.
    double longestMs() const { return std::max(longest, clock.nsecsElapsed() - last) / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};
