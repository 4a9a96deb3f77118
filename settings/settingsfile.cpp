#include "settings/settingsfile.h"

#include "settings/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
bool isRegularFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
#else
    return QFileInfo(path).isFile();
#endif
}

// The INI text `original` with `values` applied, composed by QSettings on a
// private scratch file so that the format is exactly the one it reads.
bool composeSettings(const QByteArray &original, const QVariantMap &values, QByteArray *result)
{
    QTemporaryFile scratch;
    if (!scratch.open() || scratch.write(original) != original.size())
        return false;
    scratch.close();
    {
        QSettings settings(scratch.fileName(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.value().isValid())
                settings.setValue(it.key(), it.value());
            else
                settings.remove(it.key());
        }
        settings.sync();
        // A file that could not be parsed is still rewritten; only a failed
        // access is a failure.
        if (settings.status() == QSettings::AccessError)
            return false;
    }
    QFile composed(scratch.fileName());
    if (!composed.open(QIODevice::ReadOnly))
        return false;
    *result = composed.readAll();
    return true;
}
}

QString settingsFileTarget(const QString &path, QString *why)
{
    const QFileInfo info(path);
    QString reason;
    QString target;
    if (info.isSymLink() && !info.exists())
        reason = QStringLiteral("it is a link that leads to no file");
    else if (!info.exists())
        target = info.absoluteFilePath();
    else if (!isRegularFile(info.canonicalFilePath()))
        reason = QStringLiteral("it is not a regular file");
    else
        target = info.canonicalFilePath();
    if (why)
        *why = reason;
    return target;
}

bool writeSettingsFile(const QString &path, const QVariantMap &values, QString *why)
{
    QString reason;
    const QString target = settingsFileTarget(path, &reason);
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (target.isEmpty())
        return fail(reason);
    // The file as it is now, read only as a regular file of settings' size.
    const BoundedFile original = readBoundedFile(target);
    if (original.status == BoundedFile::TooLarge)
        return fail(QStringLiteral("it is larger than a settings file"));
    if (original.status == BoundedFile::NotRegular)
        return fail(QStringLiteral("it is not a regular file"));
    if (original.status == BoundedFile::Unreadable)
        return fail(QStringLiteral("it cannot be read"));
    QByteArray updated;
    if (!composeSettings(original.content, values, &updated))
        return fail(QStringLiteral("its new contents cannot be prepared"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    // Only where the directory takes no new file, but the file itself may be
    // written (a portable copy's file kept writable in a locked directory).
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(updated) != updated.size() || !file.commit())
        return fail(file.errorString());
    return true;
}
