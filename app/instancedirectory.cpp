#include "app/instancedirectory.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {
// Whether `path` is a directory only this user may enter. A link is followed
// only when `followLink` is set: the user's own environment may name one, a
// name in the shared temporary directory may not be one.
bool isPrivateDirectory(const QString &path, bool followLink, QString *why)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISDIR(status.st_mode))
        *why = QStringLiteral("%1 is not a directory").arg(path);
    else if (status.st_uid != ::geteuid())
        *why = QStringLiteral("%1 belongs to another user").arg(path);
    else if ((status.st_mode & 077) != 0)
        *why = QStringLiteral("other users may enter %1").arg(path);
    else
        return true;
    return false;
}
}
#endif

QString instanceDirectory(QString *problem)
{
    QString why;
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime, true, &why))
        return QDir::cleanPath(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/tessalink-") + QString::number(::geteuid());
    // Made with no rights for others; one that is already there must prove
    // to be ours.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateDirectory(own, false, &why))
        return own;
#else
    // Elsewhere the temporary directory is the user's own.
    const QString own = QDir::tempPath();
    if (QDir(own).exists())
        return own;
    why = QStringLiteral("%1 does not exist").arg(own);
#endif
    if (problem)
        *problem = why;
    return QString();
}
