#include "flashing/imagesconfig.h"

#include "boardlink/cputype.h"
#include "flashing/flashsteps.h"
#include "settings/textfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>

QString readIniValue(const QString &iniPath, const QString &key)
{
    // A device or pipe named as the file, or a file far larger than any
    // configuration, holds no values: reading it would never end.
    BoundedFile file = readBoundedFile(iniPath);
    if (!file.ok())
        return QString();
    QBuffer buffer(&file.content);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    stream.setEncoding(QStringConverter::System);
    QString line;
    while (stream.readLineInto(&line)) {
        QStringList pieces = line.simplified().split(QLatin1Char('='));
        if (pieces.size() < 2)
            continue;
        if (pieces.takeFirst().simplified() == key)
            return pieces.join(QLatin1Char('=')).simplified();
    }
    return QString();
}

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

QString normalizeImagePath(const QString &path, PathStyle style)
{
    const bool windows = style == PathStyle::Windows;
    const QString sep = windows ? QStringLiteral("\\") : QStringLiteral("/");
    QString result = path;
    result.replace(windows ? QStringLiteral("/") : QStringLiteral("\\"), sep);
    // Has to be found out before doubled separators are merged, because merging also shortens the
    // leading pair of a network path; one separator is then put back.
    const bool networkPath = windows && result.startsWith(sep + sep);
    result.replace(sep + sep, sep);
    if (networkPath)
        result.prepend(sep);
    return result;
}

QString normalizeImagePath(const QString &path)
{
    return normalizeImagePath(path, nativePathStyle());
}

QString composeImagePath(const QString &dir, const QString &value, PathStyle style)
{
    // An absent value must stay empty; joined to the directory it would name the directory itself.
    if (value.isEmpty())
        return QString();
    // The backslash is only a joint that normalizing turns into the style's own separator. A
    // directory that already ends in one gives a pair, which is merged.
    return normalizeImagePath(dir + QLatin1Char('\\') + value, style);
}

QString composeImagePath(const QString &dir, const QString &value)
{
    return composeImagePath(dir, value, nativePathStyle());
}

bool pathLeavesDirectory(const QString &dir, const QString &path)
{
    const QString relative = QDir(QDir::cleanPath(dir)).relativeFilePath(QDir::cleanPath(path));
    return relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))
        || QDir::isAbsolutePath(relative);
}

// The order matters, as lcdTypeEffect() hands out positions in this list. It is built once, so the
// reference stays valid.
const QStringList &hdmiModeNames()
{
    static const QStringList modes = {
        QStringLiteral("HDMI1080P60"),   QStringLiteral("HDMI1080P50"),
        QStringLiteral("HDMI1080I60"),   QStringLiteral("HDMI1080I50"),
        QStringLiteral("HDMI1080P30"),   QStringLiteral("HDMI1080P60D"),
        QStringLiteral("HDMI1080P50D"),  QStringLiteral("HDMI1080I60D"),
        QStringLiteral("HDMI1080I50D"),  QStringLiteral("HDMI1080P30D"),
        QStringLiteral("HDMI720P60"),    QStringLiteral("HDMI720P50"),
        QStringLiteral("HDMI720P60D"),   QStringLiteral("HDMI720P50D"),
        QStringLiteral("HDMI576P16X9"),  QStringLiteral("HDMI576P16X9D"),
        QStringLiteral("HDMI576P4X3"),   QStringLiteral("HDMI576P4X3D"),
        QStringLiteral("HDMI480P16X9"),  QStringLiteral("HDMI480P16X9D"),
        QStringLiteral("HDMI480P4X3"),   QStringLiteral("HDMI480P4X3D"),
    };
    return modes;
}

// Only the first letter counts, in either case: "yes" and "Y" are true, "1" and an empty value are
// false.
bool lowFormatFromValue(const QString &value)
{
    return !value.isEmpty() && value.at(0).toUpper() == QLatin1Char('Y');
}

// "HDMI720P60" switches HDMI on with index 10. A value that starts with "HDMI" but is not in the
// list switches it off with index -1, and any other value returns the default effect.
LcdTypeEffect lcdTypeEffect(const QString &value)
{
    LcdTypeEffect effect;
    if (!value.startsWith(QLatin1String("HDMI")))
        return effect;
    effect.modeIndex = int(hdmiModeNames().indexOf(value));
    effect.action = effect.modeIndex >= 0 ? LcdTypeEffect::SwitchOn : LcdTypeEffect::SwitchOff;
    return effect;
}

namespace {
// Finds the first "EMMC: <size>" line after the first line.
bool findEmmcSize(const QString &hwInfo, QString *size)
{
    const QStringList lines = hwInfo.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList pieces = lines.at(i).split(QLatin1Char(':'));
        // "eMMC: 8GB" matches and gives "8GB". Without a match `size` is left as it was.
        if (pieces.size() >= 2 && pieces.at(0).trimmed().toUpper() == QLatin1String("EMMC")) {
            *size = pieces.at(1).trimmed().toUpper();
            return true;
        }
    }
    return false;
}
}

UserDataKeyChoice chooseUserDataKey(int viewKind, int cpuType, const QString &hwInfo)
{
    UserDataKeyChoice choice;
    QString size;
    if (viewKind != AndroidView || cpuType != Cpu4412 || hwInfo.isEmpty() || !findEmmcSize(hwInfo, &size))
        return choice;
    // A size of "8GB" adds "-8G" to the key. A size that starts with none of these leaves the key
    // as it was, yet still asks for a reload.
    for (const char *suffix : {"4G", "8G", "16G"}) {
        if (size.startsWith(QLatin1String(suffix))) {
            choice.key += QLatin1Char('-') + QLatin1String(suffix);
            break;
        }
    }
    choice.reload = true;
    return choice;
}

QString commandLineKeyForKind(int viewKind)
{
    for (const ViewEntry &entry : entriesForKind(viewKind)) {
        if (entry.role == EntryRole::CommandLine)
            return entry.configKey;
    }
    return QString();
}

// Gives an empty list for the user-bin kinds, whose entries have no keys.
QList<ConfigKey> configKeysForKind(int viewKind, const QString &userDataKey)
{
    QList<ViewEntry> entries = entriesForKind(viewKind);
    // entriesForKind() returns display order, while the file is loaded by `loadOrder`; equal
    // numbers would keep their display order.
    std::stable_sort(entries.begin(), entries.end(), [](const ViewEntry &a, const ViewEntry &b) {
        return a.loadOrder < b.loadOrder;
    });
    QList<ConfigKey> keys;
    for (const ViewEntry &entry : std::as_const(entries)) {
        if (entry.configKey.isEmpty())
            continue;
        // The caller's key replaces the one in the table, so that it can follow the board's eMMC
        // size.
        const QString key = entry.role == EntryRole::UserData ? userDataKey : entry.configKey;
        keys.append({entry.label, key, entry.role == EntryRole::CommandLine});
    }
    return keys;
}

ImagesConfig readImagesConfig(int viewKind, const QString &imagesDir, const QString &iniPath,
                              const QString &userDataKey)
{
    ImagesConfig config;
    config.lowFormat = lowFormatFromValue(readIniValue(iniPath, QStringLiteral("LowFormat")));
    config.hdmi = lcdTypeEffect(readIniValue(iniPath, QStringLiteral("LCD-Type")));
    for (const ConfigKey &entry : configKeysForKind(viewKind, userDataKey)) {
        const QString value = readIniValue(iniPath, entry.key);
        LoadedEntry loaded{entry.label, value, entry.isCommandLine, entry.key};
        if (!entry.isCommandLine) {
            loaded.text = composeImagePath(imagesDir, value);
            // The file names images beside it; one that reaches out of the
            // directory would flash (and hash) whatever file it names.
            loaded.outsideImages = !loaded.text.isEmpty() && pathLeavesDirectory(imagesDir, loaded.text);
            if (loaded.outsideImages)
                loaded.text.clear();
        }
        config.entries.append(loaded);
    }
    return config;
}

QString outsideImagesMessage(const QString &key)
{
    return QCoreApplication::translate("TConfigView",
                                       "The value of %1 in Corvidstone.ini leads outside the images "
                                       "directory: it is not flashed.")
        .arg(key);
}
