#pragma once
// Lets a second copy of the program ask the running one to bring its window
// to the front, over a local socket in this user's own directory. The running copy
// acts on one exact request only; anything else a peer sends is dropped
// unread past the request's length.

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

class InstanceMessenger : public QObject
{
    Q_OBJECT
public:
    // Listens on `name`. A socket left behind by a copy that crashed is
    // removed first; one that a live server answers on is left alone, and
    // this messenger then does not listen.
    explicit InstanceMessenger(const QString &name, QObject *parent = nullptr);

    bool isListening() const { return server.isListening(); }

    // Sends the request to whoever listens on `name` and waits, at most
    // `waitMs` in all, until it has been taken. Needs no application object.
    static bool askToRaise(const QString &name, int waitMs = 2000);

    // The socket this user's copies meet at, in the instance directory (see
    // instanceDirectory()); empty where there is none, and then no copy
    // listens or asks.
    static QString defaultName();
    // What a second copy sends.
    static QByteArray raiseRequest() { return QByteArrayLiteral("raise\n"); }
    // How long a peer may take to send the request before it is dropped.
    static constexpr int peerWaitMs = 2000;

signals:
    void raiseRequested();

private:
    void listen(const QString &name);
    void takeConnections();
    void readRequest(QLocalSocket *peer, QByteArray &received);

    QLocalServer server;
};
