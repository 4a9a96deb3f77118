#include "app/startupsettings.h"

#include <QSettings>

StartupSettings readStartupSettings(QSettings &settings)
{
    StartupSettings result;
    result.chinese = settings.value(QStringLiteral("language"), QStringLiteral("en")).toString()
                     == QLatin1String("cn");
    const QString sizeKey = result.chinese ? QStringLiteral("fontSize_cn") : QStringLiteral("fontSize_en");
    result.fontSize = settings.value(sizeKey, 10).toInt();
    return result;
}
