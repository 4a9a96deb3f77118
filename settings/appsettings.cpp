#include "settings/appsettings.h"

#include "settings/textfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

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

QString chooseSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                           bool (*canWrite)(const QString &path))
{
    const QString beside = withTrailingSeparator(programDirectory) + QStringLiteral("settings.ini");
    const bool portable = QFileInfo::exists(beside) ? canWrite(beside) : canWrite(programDirectory);
    if (portable)
        return beside;
    return withTrailingSeparator(userConfigDirectory) + QStringLiteral("tessalink/settings.ini");
}

QString fallbackSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                             bool (*canWrite)(const QString &path))
{
    const QString beside = withTrailingSeparator(programDirectory) + QStringLiteral("settings.ini");
    if (chooseSettingsFile(programDirectory, userConfigDirectory, canWrite) == beside)
        return QString();
    return beside;
}

namespace {
QString userConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
}

QString settingsFilePath()
{
    // An installed program cannot write beside itself; a choice made there
    // would be lost, so it keeps its settings with the user's.
    return chooseSettingsFile(applicationDirectory(), userConfigDirectory());
}

QString fallbackSettingsFilePath()
{
    return fallbackSettingsFile(applicationDirectory(), userConfigDirectory());
}

QString settingsFileToRead(const QString &path) { return isAbsentOrBoundedFile(path) ? path : QString(); }
