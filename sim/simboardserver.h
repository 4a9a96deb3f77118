#pragma once
// Serves a backend's boards (simulated ones: a SimulatedBoard or a
// SimulatedBus) on a local socket, so that other processes reach them
// through SimboardClient as if they were on their own bus: the board they
// flash, boot and watch is the same one, whichever process did what before.
// Each connection has a thread of its own; a connection that ends (the
// process left, or was killed) releases the interface it had open. Unix only.

#include "boardlink/usbbackend.h"
#include "sim/simboardwire.h"

#include <QList>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class SimboardServer
{
public:
    // `backend` must outlive the server. `storeDirectory` and `uarts` are
    // what a Hello is answered with.
    SimboardServer(UsbBackend &backend, const QString &storeDirectory,
                   const QList<SimboardWire::Uart> &uarts);
    ~SimboardServer();
    SimboardServer(const SimboardServer &) = delete;
    SimboardServer &operator=(const SimboardServer &) = delete;

    // Starts serving at `socketPath`: a stale socket there (no server
    // answers on it) is replaced; a live one, or any other file, is left
    // alone and refused. False with the reason in `why`.
    bool listen(const QString &socketPath, QString *why);
    // Ends every connection and removes the socket; also done at destruction.
    void stop();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(Connection &connection);
    bool answerControl(Connection &connection, quint8 code, QDataStream &in,
                       std::unique_ptr<UsbInterface> &opened);
    bool answerInterface(int fd, UsbInterface &interface, quint8 code, QDataStream &in);
    void joinFinished();

    UsbBackend &backend;
    std::mutex backendMutex; // listing and opening, for the backends that want one caller
    QString store;
    QList<SimboardWire::Uart> uartList;
    QString path;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex connectionsMutex;
    std::list<Connection> connections;
};
