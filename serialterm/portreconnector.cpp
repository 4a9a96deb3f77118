#include "serialterm/portreconnector.h"

#include <QTimer>

PortReconnector::PortReconnector(PresenceCheck check, QObject *parent)
    : QObject(parent), isPresent(std::move(check)), identify(&PortIdentity::of), timer(new QTimer(this))
{
    timer->setObjectName(QStringLiteral("reconnectTimer"));
    timer->setInterval(pollMs);
    connect(timer, &QTimer::timeout, this, &PortReconnector::look);
}

void PortReconnector::watch(const QString &portName, const PortIdentity &lost)
{
    name = portName;
    lostDevice = lost;
    otherTold = false;
    timer->start();
}

void PortReconnector::stop() { timer->stop(); }

bool PortReconnector::isWatching() const { return timer->isActive(); }

void PortReconnector::look()
{
    if (!isPresent(name)) {
        otherTold = false;
        return;
    }
    const PortIdentity found = identify(name);
    if (PortIdentity::sameDevice(lostDevice, found)) {
        emit present(name);
    } else if (!otherTold) {
        otherTold = true;
        emit otherDevice(name, found);
    }
}
