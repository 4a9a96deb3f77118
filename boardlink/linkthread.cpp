#include "boardlink/linkthread.h"

#include <memory>
#include <new>

namespace {
constexpr size_t kReserveBytes = 1u << 20;

// Memory held back while a link thread's loop runs and given back once
// memory has run out, so that what the thread still does on its way out (a
// word in the log, ending the loop) can be had. Each link thread's own.
thread_local std::unique_ptr<char[]> reserve;
}

// Qt lets the exception of an event handler leave its event loop; here it
// ends the thread, and whatever the link held is left as it was.
void LinkThread::run()
{
    reserve.reset(new (std::nothrow) char[kReserveBytes]);
    try {
        QThread::run();
    } catch (const std::bad_alloc &) {
        giveUp();
    }
    reserve.reset();
}

void LinkThread::giveUp()
{
    reserve.reset();
    outOfMemory = true;
}

bool LinkThread::endForWantOfMemory()
{
    auto *thread = qobject_cast<LinkThread *>(QThread::currentThread());
    if (!thread)
        return false;
    thread->giveUp();
    thread->quit();
    return true;
}
