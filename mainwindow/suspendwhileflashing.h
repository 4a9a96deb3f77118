#pragma once
// Keeps the system from suspending while any view of the window flashes a
// board: a board cut off mid-image holds a partial one. The lock is asked
// for when a run starts and given back when the last run ends.

#include <QObject>
#include <QSet>

class SuspendInhibitor;
class QWidget;

class SuspendWhileFlashing : public QObject
{
    Q_OBJECT
public:
    // Follows every configuration view inside `window`.
    explicit SuspendWhileFlashing(QWidget *window);

    SuspendInhibitor *inhibitor() const { return lock; }

private:
    void viewChanged(QObject *view, bool idle);

    SuspendInhibitor *lock;
    QSet<QObject *> running;
};
