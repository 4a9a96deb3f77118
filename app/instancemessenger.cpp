#include "app/instancemessenger.h"

#include "app/instancedirectory.h"
#include "app/singleinstanceguard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

namespace {
int msLeft(const QDeadlineTimer &deadline) { return int(qMax<qint64>(0, deadline.remainingTime())); }

// Whether a live server takes connections on `name`, so its socket file is
// no leftover of a crash.
bool someoneAnswers(const QString &name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(500);
}
} // namespace

InstanceMessenger::InstanceMessenger(const QString &name, QObject *parent) : QObject(parent)
{
    // Another user on the machine may not ask this user's copy for anything.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &InstanceMessenger::takeConnections);
    listen(name);
}

// With access options the socket is made aside and moved into place, which
// would silently replace a live server's socket: so the name is tried first,
// and only a socket nobody answers on (a crashed copy's) is removed.
void InstanceMessenger::listen(const QString &name)
{
    // Without a place of this user's own there is nowhere safe to listen.
    if (name.isEmpty() || someoneAnswers(name))
        return;
    QLocalServer::removeServer(name);
    if (!server.listen(name))
        qWarning("Cannot listen for other copies: %s", qPrintable(server.errorString()));
}

QString InstanceMessenger::defaultName()
{
    const QString directory = instanceDirectory();
    if (directory.isEmpty())
        return QString();
    return QDir(directory).filePath(
        SingleInstanceGuard::userKey(QStringLiteral("TessalinkWindow"), SingleInstanceGuard::currentUser()));
}

bool InstanceMessenger::askToRaise(const QString &name, int waitMs)
{
    if (name.isEmpty())
        return false;
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(msLeft(deadline)))
        return false;
    socket.write(raiseRequest());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(msLeft(deadline)))
            return false;
    }
    // The running copy hangs up once it has the request.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(msLeft(deadline));
}

void InstanceMessenger::takeConnections()
{
    while (QLocalSocket *peer = server.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(peer, &QLocalSocket::readyRead, this,
                [this, peer, received] { readRequest(peer, *received); });
        QTimer::singleShot(peerWaitMs, peer, [peer] { peer->abort(); });
        readRequest(peer, *received);
    }
}

// Never more than the request's length is read: what a peer sends beyond it,
// or instead of it, is left unread and the connection dropped.
void InstanceMessenger::readRequest(QLocalSocket *peer, QByteArray &received)
{
    const QByteArray request = raiseRequest();
    received += peer->read(request.size() - received.size());
    if (!request.startsWith(received)) {
        peer->abort();
        return;
    }
    if (received != request)
        return;
    peer->disconnectFromServer();
    emit raiseRequested();
}
