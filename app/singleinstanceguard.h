#pragma once

#include <QSharedMemory>
#include <QSystemSemaphore>

// Keeps a second copy of the program out: the first copy holds a one-byte
// shared-memory segment for as long as it runs, and a system-wide semaphore
// makes the check atomic between copies that start at the same moment.
//
// On Unix a segment outlives a process that crashed; such a stale segment,
// which no live process holds any more, is reclaimed instead of keeping every
// later copy out. When the check itself cannot be made (no usable temporary
// directory, say), the copy runs unguarded rather than refusing to start.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard(const QString &semaphoreKey, const QString &segmentKey);
    // Releases the segment (if held) before the semaphore.
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when another live copy holds the segment.
    bool anotherCopyRuns() const { return otherCopy; }

private:
    void createSegment();

    QSystemSemaphore semaphore;
    QSharedMemory segment;
    bool held = false;
    bool otherCopy = false;
};
