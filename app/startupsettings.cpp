/*
 * Looks a value up in the settings first, then in the fallback, then takes the default. The
 * language is read first because it decides which font size key is used.
 */
#include "app/startupsettings.h"

#include <QSettings>

namespace {
QVariant layeredValue(const QSettings &settings, const QSettings *fallback, const QString &key,
                      const QVariant &defaultValue)
{
    // The key's presence decides, so one stored with an empty value still hides the fallback.
    if (fallback && !settings.contains(key))
        return fallback->value(key, defaultValue);
    return settings.value(key, defaultValue);
}
}

StartupSettings readStartupSettings(const QSettings &settings, const QSettings *fallback)
{
    StartupSettings result;
    result.chinese = layeredValue(settings, fallback, QStringLiteral("language"), QStringLiteral("en")).toString()
                     == QLatin1String("cn");
    const QString sizeKey = result.chinese ? QStringLiteral("fontSize_cn") : QStringLiteral("fontSize_en");
    result.fontSize = layeredValue(settings, fallback, sizeKey, 10).toInt();
    return result;
}
