#pragma once
// The thread a board link runs on. An allocation that fails there (the
// process is at its memory limit) ends the thread's loop instead of the
// whole process, so that the link can say why it stopped.

#include <QThread>

#include <atomic>

class LinkThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    // Whether the loop ended for want of memory rather than being asked to.
    bool ranOutOfMemory() const { return outOfMemory; }

    // For an event handler of a link that met std::bad_alloc: ends the
    // loop of the link thread it runs on; false, doing nothing, on any
    // other thread (the caller then lets the exception go on).
    static bool endForWantOfMemory();

protected:
    void run() override;

private:
    void giveUp();

    std::atomic<bool> outOfMemory{false};
};
