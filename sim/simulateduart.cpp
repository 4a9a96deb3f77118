#include "sim/simulateduart.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

SimulatedUart::SimulatedUart()
{
#ifdef Q_OS_UNIX
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    // A raw line, as a UART has; the board's side does not block.
    termios raw;
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    tcsetattr(master, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // The slave stays open here, so that the line is not hung up while no
    // terminal has it: what the board prints meanwhile waits for one.
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    slavePath = QString::fromLocal8Bit(name);
    server = std::thread(&SimulatedUart::serve, this);
#endif
}

SimulatedUart::~SimulatedUart()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (server.joinable())
        server.join();
#ifdef Q_OS_UNIX
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
#endif
}

void SimulatedUart::powerUp()
{
    std::lock_guard<std::mutex> lock(mutex);
    queued.clear();
    queued.push_back({Clock::now(), shell.powerUp()});
    wake.notify_all();
}

void SimulatedUart::bootFromStore(const QString &storeDirectory, const QString &cpu)
{
    std::lock_guard<std::mutex> lock(mutex);
    bootPending = true;
    bootStore = storeDirectory;
    bootCpu = cpu;
    wake.notify_all();
}

void SimulatedUart::boot(const UartShell::Facts &facts, int lineMs)
{
    std::lock_guard<std::mutex> lock(mutex);
    bootPending = false;
    queued.clear();
    Clock::time_point at = Clock::now();
    for (const QByteArray &line : shell.boot(facts)) {
        queued.push_back({at, line});
        at += std::chrono::milliseconds(lineMs);
    }
    wake.notify_all();
}

// Writes what the line takes; a full line, with no terminal reading it,
// drops the rest as a real UART would.
void SimulatedUart::writeOut(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
#else
    Q_UNUSED(bytes);
#endif
}

void SimulatedUart::serve()
{
#ifdef Q_OS_UNIX
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        while (!queued.empty() && queued.front().at <= Clock::now()) {
            writeOut(queued.front().bytes);
            queued.pop_front();
        }
        const bool booting = bootPending;
        const QString store = bootStore;
        const QString cpu = bootCpu;
        lock.unlock();
        if (booting) {
            const UartShell::Facts facts = UartShell::Facts::fromStore(store, cpu);
            boot(facts);
        }
        pollfd typed{master, POLLIN, 0};
        const int ready = ::poll(&typed, 1, 10);
        QByteArray bytes;
        if (ready > 0 && (typed.revents & POLLIN)) {
            char buffer[1024];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                bytes = QByteArray(buffer, qsizetype(n));
        }
        lock.lock();
        if (!bytes.isEmpty())
            writeOut(shell.feed(bytes));
    }
#endif
}
