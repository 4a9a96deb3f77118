#include "serialterm/portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
const char *const lockDirectories[] = {"/var/lock", "/run/lock", "/var/spool/lock", "/var/spool/uucp"};

QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool processLives(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// A UUCP lock file holds the process number as ASCII (padded to ten
// characters, maybe followed by a name) or, in old files, as a binary int.
qint64 lockFilePid(const QByteArray &content)
{
    bool ok = false;
    const QList<QByteArray> words = content.simplified().split(' ');
    const qint64 pid = words.value(0).toLongLong(&ok);
    if (ok)
        return pid;
    if (content.size() == int(sizeof(int))) {
        int binary = 0;
        memcpy(&binary, content.constData(), sizeof binary);
        return binary;
    }
    return 0;
}

// The flock holder from /proc/locks: "1: FLOCK ADVISORY WRITE 1234 00:1e:3 0 EOF".
qint64 flockHolder(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(4) == self)
            continue;
        const QList<QByteArray> id = fields.at(5).split(':');
        bool ok = id.size() == 3;
        if (ok && id.at(0).toUInt(nullptr, 16) == major(info.st_dev)
            && id.at(1).toUInt(nullptr, 16) == minor(info.st_dev)
            && id.at(2).toULongLong() == quint64(info.st_ino))
            return fields.at(4).toLongLong();
    }
    return 0;
}

// A process other than this one with the device open.
qint64 openedBy(const QString &path)
{
    struct stat device;
    if (::stat(QFile::encodeName(path).constData(), &device) != 0)
        return 0;
    const qint64 self = ::getpid();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat open;
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &open) == 0
                && S_ISCHR(open.st_mode) && open.st_rdev == device.st_rdev)
                return pid;
        }
    }
    return 0;
}
#endif

} // namespace

PortLock::~PortLock() { release(); }

QStringList PortLock::lockFilePaths(const QString &devicePath)
{
    QStringList paths;
#ifdef Q_OS_UNIX
    const QString device = canonical(devicePath);
    QStringList names{QStringLiteral("LCK..") + QFileInfo(device).fileName()};
    // Qt names the lock after the path under /dev, with '/' made '_'.
    if (device.startsWith(QLatin1String("/dev/"))) {
        const QString qtName =
            QStringLiteral("LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!names.contains(qtName))
            names.append(qtName);
    }
    for (const char *directory : lockDirectories) {
        for (const QString &name : names) {
            const QString path = QDir(QString::fromLatin1(directory)).filePath(name);
            if (!paths.contains(canonical(path)))
                paths.append(path);
        }
    }
#else
    Q_UNUSED(devicePath);
#endif
    return paths;
}

PortHolder PortLock::uucpHolder(const QString &devicePath)
{
#ifdef Q_OS_UNIX
    for (const QString &path : lockFilePaths(devicePath)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const qint64 pid = lockFilePid(file.read(128));
        file.close();
        if (pid == ::getpid())
            continue;
        if (processLives(pid))
            return {pid, programOf(pid)};
        if (pid > 0)
            QFile::remove(path); // stale: its process is gone
    }
#else
    Q_UNUSED(devicePath);
#endif
    return {};
}

PortHolder PortLock::holderOf(const QString &devicePath)
{
#ifdef Q_OS_UNIX
    const QString device = canonical(devicePath);
    qint64 pid = flockHolder(device);
    if (pid <= 0)
        pid = uucpHolder(device).pid;
    if (pid <= 0)
        pid = openedBy(device);
    if (pid > 0)
        return {pid, programOf(pid)};
#else
    Q_UNUSED(devicePath);
#endif
    return {};
}

bool PortLock::acquire(const QString &devicePath)
{
    release();
    who = {};
#ifdef Q_OS_UNIX
    const QString device = canonical(devicePath);
    who = uucpHolder(device);
    if (who.known())
        return false;
    // The lock is held through a descriptor of its own, kept open until
    // the port closes: closing it earlier could be the device's last close,
    // which drops DTR and resets some boards.
    fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EBUSY)
            return true; // opening the port itself tells why
        who = holderOf(device);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error != EWOULDBLOCK)
            return true;
        who = holderOf(device);
        return false;
    }
#else
    Q_UNUSED(devicePath);
#endif
    return true;
}

void PortLock::release()
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#endif
    fd = -1;
}
