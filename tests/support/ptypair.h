#pragma once
// A pseudo-terminal pair for the terminal's tests: the terminal opens the
// slave by its path, the test plays the board on the raw master.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPair
{
public:
    PtyPair()
    {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios raw;
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        slavePath = QString::fromLocal8Bit(name);
    }
    ~PtyPair()
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return master >= 0; }
    // The raw, non-blocking master, for a test that plays the board from a thread of its own.
    int masterDescriptor() const { return master; }

    static bool available() { return PtyPair().isOpen(); }

    void write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (errno == EAGAIN)
                QTest::qWait(1);
            else
                return;
        }
    }

    // What the terminal wrote, read while the event loop runs: until `count`
    // bytes have come or `ms` milliseconds have passed.
    QByteArray read(qsizetype count, int ms = 3000)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < ms) {
            QTest::qWait(2);
            got += readWaiting();
        }
        return got;
    }

    // Everything the terminal writes within `ms` milliseconds.
    QByteArray readFor(int ms) { return read(std::numeric_limits<qsizetype>::max(), ms); }

    QByteArray readWaiting()
    {
        QByteArray got;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                return got;
            got.append(buffer, n);
        }
    }

    // Fills the way from the slave to the master with bytes 'x' until it
    // takes no more, so that what the terminal writes next stays in its own
    // buffer until the master reads. Returns how many went in.
    qsizetype fillFromSlave()
    {
        const int flags = fcntl(slave, F_GETFL);
        fcntl(slave, F_SETFL, flags | O_NONBLOCK);
        const QByteArray filler(4096, 'x');
        qsizetype total = 0;
        // The kernel moves data on between its buffers a little later, which
        // makes room again: fill until a pause makes none.
        for (qsizetype round = -1; round != 0;) {
            round = 0;
            for (ssize_t n; (n = ::write(slave, filler.constData(), size_t(filler.size()))) > 0;)
                round += n;
            total += round;
            QTest::qWait(50);
        }
        fcntl(slave, F_SETFL, flags);
        return total;
    }

    termios slaveSettings() const
    {
        termios settings{};
        tcgetattr(slave, &settings);
        return settings;
    }

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    QString slavePath;

private:
    int master = -1;
    int slave = -1;
};

// A test main that skips (exit 77) where no pseudo-terminal can be opened.
#define PTY_TEST_MAIN(TestClass)                                                                                       \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        if (!PtyPair::available()) {                                                                                   \
            qWarning("no pseudo-terminal can be opened here");                                                         \
            return 77;                                                                                                 \
        }                                                                                                              \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
