#pragma once
// The ports of the boards in download mode on the bus, for whoever keeps a
// link per board. The bus is listed on a thread of its own, so a listing
// never holds up the caller's thread, through the device monitor every link
// of the backend lists through (one listing serves them all), and from the
// descriptors alone: nothing is opened, so a board another link holds is
// listed all the same.

#include <QObject>
#include <QStringList>

class QThread;
class QTimer;

class PortWatch : public QObject
{
    Q_OBJECT
public:
    // Lists at once, then every intervalMs while the bus may have changed.
    explicit PortWatch(QObject *parent = nullptr);
    // Stops the listing and waits for its thread.
    ~PortWatch() override;

    static constexpr int intervalMs = 500;

    // As last reported, in the order of the bus.
    QStringList ports() const { return last; }
    // Why the watch could not start (no thread could be had); empty while
    // it runs. The ports are then never reported.
    QString startFailure() const { return failure; }

signals:
    void portsChanged(const QStringList &ports);

private:
    void take(const QStringList &ports);

    QThread *thread = nullptr;
    QTimer *timer = nullptr; // on the thread
    QStringList last;
    QString failure;
};
