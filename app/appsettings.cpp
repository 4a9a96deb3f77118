/*
 * Holds the interface language flag and builds the settings path from the executable's directory.
 */
#include "app/appsettings.h"

#include <QCoreApplication>

int chineseUi = 0;

QString withTrailingSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

QString applicationDirectory()
{
    // Needs the application object: Qt cannot tell the directory before it exists.
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString settingsFilePath()
{
    return applicationDirectory() + QStringLiteral("settings.ini");
}
