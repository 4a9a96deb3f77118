#include "app/singleinstanceguard.h"

#include <QtDebug>

SingleInstanceGuard::SingleInstanceGuard(const QString &semaphoreKey, const QString &segmentKey)
    : semaphore(semaphoreKey, 1, QSystemSemaphore::Open), segment(segmentKey)
{
    semaphore.acquire();
    createSegment();
    semaphore.release();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (held)
        segment.detach();
}

void SingleInstanceGuard::createSegment()
{
    held = segment.create(1, QSharedMemory::ReadWrite);
    if (!held && segment.error() == QSharedMemory::AlreadyExists) {
        // Attaching and detaching again removes a segment that nobody else
        // is attached to (one left by a crashed copy); a live copy's segment
        // stays, and creating fails again.
        if (segment.attach())
            segment.detach();
        held = segment.create(1, QSharedMemory::ReadWrite);
        otherCopy = !held && segment.error() == QSharedMemory::AlreadyExists;
    }
    if (!held && !otherCopy)
        qWarning("Cannot check for another running copy: %s", qPrintable(segment.errorString()));
}
