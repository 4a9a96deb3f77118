#pragma once
// Watches for a lost port to come back under its name: the terminal reopens
// a board's port by itself after the board was reset or its cable plugged
// in again, but only when the device that comes back is the one that was
// lost (another adapter, or another program's pseudo-terminal, may take
// the name meanwhile).

#include "serialterm/portidentity.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

class PortReconnector : public QObject
{
    Q_OBJECT
public:
    using PresenceCheck = std::function<bool(const QString &name)>;
    using Identifier = std::function<PortIdentity(const QString &name)>;

    // How often the name is looked for; a device node appears within this
    // of the board coming back.
    static constexpr int pollMs = 250;

    explicit PortReconnector(PresenceCheck isPresent, QObject *parent = nullptr);

    // How a device found under the name is told apart (PortIdentity::of
    // unless set otherwise).
    void setIdentifier(Identifier identifier) { identify = std::move(identifier); }

    // Waits for the device `lost` to come back under `name`.
    void watch(const QString &name, const PortIdentity &lost);
    void stop();
    bool isWatching() const;
    QString watchedName() const { return name; }

signals:
    // The port is there; emitted at each look until stop(), so that a port
    // that appears before it can be opened is tried again.
    void present(const QString &name);
    // Another device took the name; said once for each time one appears.
    void otherDevice(const QString &name, const PortIdentity &found);

private:
    void look();

    PresenceCheck isPresent;
    Identifier identify;
    QTimer *timer;
    QString name;
    PortIdentity lostDevice;
    bool otherTold = false;
};
