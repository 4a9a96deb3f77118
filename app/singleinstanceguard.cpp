#include "app/singleinstanceguard.h"

#include "app/instancedirectory.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

void SingleInstanceGuard::sayUnguarded(const QString &why)
{
    qWarning("Cannot check for another running copy: %s", qPrintable(why));
}

#ifdef Q_OS_UNIX

SingleInstanceGuard::SingleInstanceGuard(const QString &, const QString &segmentBase, const QString &user)
{
    QString problem;
    const QString directory = instanceDirectory(&problem);
    if (directory.isEmpty()) {
        sayUnguarded(problem);
        return;
    }
    lock(QDir(directory).filePath(userKey(segmentBase, user) + QStringLiteral(".lock")));
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The file stays: removing it while a starting copy has it open would
    // let two copies lock two different files.
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

void SingleInstanceGuard::lock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        sayUnguarded(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        sayUnguarded(QStringLiteral("%1 is not this user's own file").arg(path));
        return;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        lockDescriptor = descriptor;
        return;
    }
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK)
        otherCopy = true;
    else
        sayUnguarded(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

#else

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
        sayUnguarded(segment.errorString());
}

#endif
