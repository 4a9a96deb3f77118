#include "settings/appsettings.h"

#include "settings/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

int chineseUi = 0;

QString withTrailingSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

QString applicationDirectory()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

bool isWritablePath(const QString &path)
{
    return QFileInfo(path).isWritable();
}

namespace {
// The directory of an installed program: <prefix>/lib/tessalink, with
// <prefix>/bin/tessalink a link to the program in it.
bool isInstalledProgramDirectory(const QString &directory)
{
    const QDir dir(directory);
    const QFileInfo launcher(dir.filePath(QStringLiteral("../../bin/tessalink")));
    if (!launcher.isSymLink())
        return false;
    const QString program = QFileInfo(dir.filePath(QStringLiteral("tessalink"))).canonicalFilePath();
    return !program.isEmpty() && launcher.canonicalFilePath() == program;
}
}

bool isOwnWritablePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isWritable())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid())
        return false;
    const QString directory = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return !isInstalledProgramDirectory(directory);
#else
    return true;
#endif
}

QString chooseSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                           bool (*canWrite)(const QString &path))
{
    const QString beside = withTrailingSeparator(programDirectory) + QStringLiteral("settings.ini");
    // An existing file decides by its own permission, so a read-only settings.ini in a writable
    // directory still sends the settings to the user's copy.
    const bool portable = QFileInfo::exists(beside) ? canWrite(beside) : canWrite(programDirectory);
    if (portable)
        return beside;
    return withTrailingSeparator(userConfigDirectory) + QStringLiteral("tessalink/settings.ini");
}

QString fallbackSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                             bool (*canWrite)(const QString &path))
{
    const QString beside = withTrailingSeparator(programDirectory) + QStringLiteral("settings.ini");
    // The comparison works because both functions build this path in the same way.
    if (chooseSettingsFile(programDirectory, userConfigDirectory, canWrite) == beside)
        return QString();
    return beside;
}

namespace {
QString userConfigDirectory()
{
    // This location carries no program name, which is why chooseSettingsFile() adds a folder of
    // its own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
}

QString settingsFilePath()
{
    // An installed program never writes beside itself: a choice made there
    // would be lost, or, made by root, inherited by every user. It keeps its
    // settings with the user's.
    return chooseSettingsFile(applicationDirectory(), userConfigDirectory());
}

QString fallbackSettingsFilePath()
{
    return fallbackSettingsFile(applicationDirectory(), userConfigDirectory());
}

QString settingsFileToRead(const QString &path) { return isAbsentOrBoundedFile(path) ? path : QString(); }
