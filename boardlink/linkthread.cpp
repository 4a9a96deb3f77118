#include "boardlink/linkthread.h"

#include <new>

namespace {
constexpr size_t kReserveBytes = 1u << 20;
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
