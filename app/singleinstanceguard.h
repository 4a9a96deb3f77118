#pragma once

#include <QString>

#ifndef Q_OS_UNIX
#include <QSharedMemory>
#include <QSystemSemaphore>
#endif

// Keeps a second copy of the program out.
//
// On Unix the first copy holds an exclusive lock (flock) on a file in this
// user's instance directory (see instanceDirectory(): the runtime directory,
// mode 0700) for as long as it runs. Nobody else may enter that directory,
// so no other user can make or hold the file, and the kernel drops the lock
// of a copy that crashed: the next copy starts. A lock file that is not this
// user's own regular file does not count. When there is no such directory,
// or the check itself cannot be made, the copy runs unguarded (and says so)
// rather than refusing to start.
//
// Elsewhere the first copy holds a one-byte shared-memory segment, with a
// semaphore that makes the check atomic between copies starting together.
//
// The keys are made per user, so each user of the machine has one copy.
class SingleInstanceGuard
{
public:
    // Guards with the keys userKey(semaphoreBase, user) and
    // userKey(segmentBase, user); on Unix the lock file is named after the
    // second.
    SingleInstanceGuard(const QString &semaphoreBase, const QString &segmentBase,
                        const QString &user = currentUser());
    // Releases what it holds.
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when another live copy holds the guard.
    bool anotherCopyRuns() const { return otherCopy; }

    // `base` + "-" + `user`.
    static QString userKey(const QString &base, const QString &user);
    // Who runs this process: the effective user id on Unix, the user name
    // elsewhere.
    static QString currentUser();

private:
    static void sayUnguarded(const QString &why);

#ifdef Q_OS_UNIX
    void lock(const QString &path);
    int lockDescriptor = -1;
#else
    void createSegment();
    QSystemSemaphore semaphore;
    QSharedMemory segment;
    bool held = false;
#endif
    bool otherCopy = false;
};
