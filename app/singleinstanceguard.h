#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Keeps a second copy of the program out: the first copy holds a one-byte
// shared-memory segment for as long as it runs, and a system-wide semaphore
// makes the check atomic between copies that start at the same moment.
//
// The keys are made per user, so each user of the machine has one copy and
// one user's objects (which others may not open) never stand in another's
// way. A segment under this user's key that this user may not attach to is
// someone else's, not a copy of ours: it does not keep the program out.
//
// On Unix a segment outlives a process that crashed; such a stale segment,
// which no live process holds any more, is reclaimed instead of keeping every
// later copy out. When the check itself cannot be made (no usable temporary
// directory, say), the copy runs unguarded rather than refusing to start.
class SingleInstanceGuard
{
public:
    // Guards with the keys userKey(semaphoreBase, user) and
    // userKey(segmentBase, user).
    SingleInstanceGuard(const QString &semaphoreBase, const QString &segmentBase,
                        const QString &user = currentUser());
    // Releases the segment (if held) before the semaphore.
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when another live copy holds the segment.
    bool anotherCopyRuns() const { return otherCopy; }

    // `base` + "-" + `user`.
    static QString userKey(const QString &base, const QString &user);
    // Who runs this process: the effective user id on Unix, the user name
    // elsewhere.
    static QString currentUser();

private:
    void createSegment();

    QSystemSemaphore semaphore;
    QSharedMemory segment;
    bool held = false;
    bool otherCopy = false;
};
