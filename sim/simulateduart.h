#pragma once
// A simulated board's debug UART, served on a pseudo-terminal of its own:
// a terminal opens its path as it would a board's USB serial adapter. What
// the board prints and answers comes from a UartShell; a thread of its own
// carries the bytes, so the UART works whatever thread or process loop the
// board lives in. Unix only; elsewhere it has no path.

#include "sim/uartshell.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class SimulatedUart
{
public:
    SimulatedUart();
    ~SimulatedUart();
    SimulatedUart(const SimulatedUart &) = delete;
    SimulatedUart &operator=(const SimulatedUart &) = delete;

    // The pseudo-terminal's path (/dev/pts/N); empty where none could be made.
    QString path() const { return slavePath; }

    // The board powers up: the banner.
    void powerUp();
    // The board boots what it holds: the boot log, a line every
    // `lineMs` milliseconds, then the shell.
    void boot(const UartShell::Facts &facts, int lineMs = 40);
    // The same with the facts read from a simulated board's store, away
    // from the caller's thread (a kernel's hash takes a while).
    void bootFromStore(const QString &storeDirectory, const QString &cpu);

private:
    using Clock = std::chrono::steady_clock;
    struct Output {
        Clock::time_point at;
        QByteArray bytes;
    };

    void serve();
    void writeOut(const QByteArray &bytes);

    int master = -1;
    int slave = -1;
    QString slavePath;
    std::mutex mutex;
    std::condition_variable wake;
    UartShell shell;
    std::deque<Output> queued;
    bool bootPending = false;
    QString bootStore;
    QString bootCpu;
    bool stopping = false;
    std::thread server;
};
