#include "serialterm/portreconnector.h"

#include <QTimer>

PortReconnector::PortReconnector(PresenceCheck check, QObject *parent)
    : QObject(parent), isPresent(std::move(check)), timer(new QTimer(this))
{
    timer->setObjectName(QStringLiteral("reconnectTimer"));
    timer->setInterval(pollMs);
    connect(timer, &QTimer::timeout, this, &PortReconnector::look);
}

void PortReconnector::watch(const QString &portName)
{
    name = portName;
    timer->start();
}

void PortReconnector::stop() { timer->stop(); }

bool PortReconnector::isWatching() const { return timer->isActive(); }

void PortReconnector::look()
{
    if (isPresent(name))
        emit present(name);
}
