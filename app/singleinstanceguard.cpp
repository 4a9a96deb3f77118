#include "app/singleinstanceguard.h"

#include <QtDebug>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString &semaphoreBase, const QString &segmentBase,
                                         const QString &user)
    : semaphore(userKey(semaphoreBase, user), 1, QSystemSemaphore::Open), segment(userKey(segmentBase, user))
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

QString SingleInstanceGuard::userKey(const QString &base, const QString &user)
{
    return base + QLatin1Char('-') + user;
}

QString SingleInstanceGuard::currentUser()
{
#ifdef Q_OS_UNIX
    return QString::number(::geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

void SingleInstanceGuard::createSegment()
{
    held = segment.create(1, QSharedMemory::ReadWrite);
    if (!held && segment.error() == QSharedMemory::AlreadyExists) {
        // Attaching and detaching again removes a segment that nobody else
        // is attached to (one left by a crashed copy); a live copy's segment
        // stays, and creating fails again. A segment this user may not
        // attach to belongs to someone else and is no copy of ours.
        const bool attached = segment.attach();
        if (attached)
            segment.detach();
        if (attached || segment.error() == QSharedMemory::NotFound) {
            held = segment.create(1, QSharedMemory::ReadWrite);
            otherCopy = !held && segment.error() == QSharedMemory::AlreadyExists;
        }
    }
    if (!held && !otherCopy)
        qWarning("Cannot check for another running copy: %s", qPrintable(segment.errorString()));
}
