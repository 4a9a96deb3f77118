#include "settings/rememberedsettings.h"

#include "settings/appsettings.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QSettings>

RememberedSettings *rememberedSettings = nullptr;

RememberedSettings::RememberedSettings(const QString &path, QObject *parent) : QObject(parent), file(path)
{
    const QSettings settings(settingsFileToRead(path), QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    writeTimer.setSingleShot(true);
    writeTimer.setInterval(writeDelayMs);
    connect(&writeTimer, &QTimer::timeout, this, &RememberedSettings::flush);
}

RememberedSettings::~RememberedSettings() { flush(); }

QVariant RememberedSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return values.value(key, defaultValue);
}

void RememberedSettings::setValue(const QString &key, const QVariant &value)
{
    if (values.value(key) == value && values.contains(key))
        return;
    values.insert(key, value);
    pending.insert(key, value);
    writeTimer.start();
}

bool RememberedSettings::flush()
{
    writeTimer.stop();
    if (pending.isEmpty())
        return true;
    QString why;
    if (writeSettingsFile(file, pending, &why)) {
        pending.clear();
        failureSaid = false;
        return true;
    }
    if (!failureSaid)
        qWarning("Cannot write the settings file %s: %s", qPrintable(QDir::toNativeSeparators(file)),
                 qPrintable(why));
    failureSaid = true;
    return false;
}
