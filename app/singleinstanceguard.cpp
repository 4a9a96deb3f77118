#include "app/singleinstanceguard.h"

SingleInstanceGuard::SingleInstanceGuard(const QString &semaphoreKey, const QString &segmentKey)
    : semaphore(semaphoreKey, 1, QSystemSemaphore::Open), segment(segmentKey)
{
    semaphore.acquire();
    held = createSegment();
    semaphore.release();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (held)
        segment.detach();
}

bool SingleInstanceGuard::createSegment()
{
    if (segment.create(1, QSharedMemory::ReadWrite))
        return true;
    if (segment.error() != QSharedMemory::AlreadyExists)
        return false;
    // Attaching and detaching again removes a segment that nobody else is
    // attached to (one left by a crashed copy); a live copy's segment stays,
    // and creating fails again.
    if (segment.attach())
        segment.detach();
    return segment.create(1, QSharedMemory::ReadWrite);
}
