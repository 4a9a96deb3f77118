#pragma once
// Watches for a lost port to come back under its name: the terminal reopens
// a board's port by itself after the board was reset or its cable plugged
// in again.

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

class PortReconnector : public QObject
{
    Q_OBJECT
public:
    using PresenceCheck = std::function<bool(const QString &name)>;

    // How often the name is looked for; a device node appears within this
    // of the board coming back.
    static constexpr int pollMs = 250;

    explicit PortReconnector(PresenceCheck isPresent, QObject *parent = nullptr);

    void watch(const QString &name);
    void stop();
    bool isWatching() const;
    QString watchedName() const { return name; }

signals:
    // The port is there; emitted at each look until stop(), so that a port
    // that appears before it can be opened is tried again.
    void present(const QString &name);

private:
    void look();

    PresenceCheck isPresent;
    QTimer *timer;
    QString name;
};
