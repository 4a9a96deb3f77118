#pragma once
// The thread a board link runs on. An allocation that fails there (the
// process is at its memory limit) ends the thread's loop instead of the
// whole process, so that the link can say why it stopped.

#include <QThread>

#include <atomic>
#include <memory>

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
    // Memory held back while the loop runs and given back once memory has
    // run out, so that what the thread still does on its way out (a word in
    // the log, ending the loop) can be had.
    std::unique_ptr<char[]> reserve;
};
