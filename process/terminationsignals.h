#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop in order when the process is asked to stop (SIGTERM,
// SIGINT, SIGHUP on Unix), as if the last window had been closed, so what
// the process holds (the single-instance segment, a board) is released
// instead of outliving it. Does nothing on other systems.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    // A signal arrived; emitted before the event loop is told to end, for
    // a program that waits in loops of its own.
    void arrived();

private:
    void signalArrived();

    QSocketNotifier *notifier = nullptr;
};
