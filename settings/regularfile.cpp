#include "settings/regularfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
RegularFileOpen whyNot(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return RegularFileOpen::Missing;
    case EACCES:
    case EPERM: return RegularFileOpen::Denied;
    default: return RegularFileOpen::Unreadable;
    }
}
#endif
}

RegularFileOpen openRegularFile(QFile &file, const QString &path)
{
    file.close();
    file.setFileName(path);
    if (path.startsWith(QLatin1Char(':')))
        return file.open(QIODevice::ReadOnly) ? RegularFileOpen::Opened : RegularFileOpen::Missing;
#ifdef Q_OS_UNIX
    // Opened without waiting, and looked at through the handle: a pipe
    // put in the file's place after a look at the path is still caught.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return whyNot(errno);
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return RegularFileOpen::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularFileOpen::Unreadable;
    }
    return RegularFileOpen::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return RegularFileOpen::Missing;
    if (!info.isFile())
        return RegularFileOpen::NotRegular;
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::PermissionsError ? RegularFileOpen::Denied
                                                             : RegularFileOpen::Unreadable;
    return RegularFileOpen::Opened;
#endif
}
