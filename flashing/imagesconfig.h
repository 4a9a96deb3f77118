#pragma once
// Reading the board configuration file of an images directory and turning
// its values into what a configuration view shows. Plain functions over
// plain data, so a command-line flasher can use them as well.

#include <QList>
#include <QString>
#include <QStringList>

// Name of the board configuration file inside an images directory.
inline const char kBoardConfigFileName[] = "Corvidstone.ini";

// Value of the first line whose key equals `key` exactly (case-sensitive).
// Whitespace is simplified around and inside key and value; further "=" stay
// in the value. Empty when the file cannot be opened or no line matches.
QString readIniValue(const QString &iniPath, const QString &key);

// How separators are written. Configuration files come from Windows DVDs, so
// a "\" in a value is a separator in both styles.
enum class PathStyle { Windows, Posix };
PathStyle nativePathStyle();

// Windows: every "/" becomes "\", doubled backslashes collapse (one pass,
// left to right), a leading "\\" (network share) survives.
// Posix: the same with "/" as the separator and no network-path rule.
QString normalizeImagePath(const QString &path, PathStyle style);
QString normalizeImagePath(const QString &path);

// Full path of an image value relative to `dir`; empty for an empty value.
// Values are never taken as absolute paths.
QString composeImagePath(const QString &dir, const QString &value, PathStyle style);
QString composeImagePath(const QString &dir, const QString &value);
// Whether `path` (as composeImagePath made it) leads out of `dir` once its
// ".." are resolved, as "../../etc/passwd" would.
bool pathLeavesDirectory(const QString &dir, const QString &path);

// The HDMI display modes in list order.
const QStringList &hdmiModeNames();

// "LowFormat": on when the first character, upper-cased, is "Y".
bool lowFormatFromValue(const QString &value);

// What an "LCD-Type" value does to the HDMI option.
struct LcdTypeEffect {
    enum Action { Keep, SwitchOff, SwitchOn };
    Action action = Keep;
    int modeIndex = -1;   // with SwitchOn: index into hdmiModeNames()
};
LcdTypeEffect lcdTypeEffect(const QString &value);

// The user-data key chosen for a newly attached board.
inline const char kDefaultUserDataKey[] = "Android-UserData";
struct UserDataKeyChoice {
    QString key = QString::fromLatin1(kDefaultUserDataKey);
    bool reload = false;   // an "EMMC" line was found: reload the entry
};
UserDataKeyChoice chooseUserDataKey(int viewKind, int cpuType, const QString &hwInfo);

// One entry of a view filled from the configuration file.
struct ConfigKey {
    QString label;
    QString key;
    bool isCommandLine = false;
};
// The entries a view of `viewKind` loads, in loading order; empty for the
// user-bin views.
QList<ConfigKey> configKeysForKind(int viewKind, const QString &userDataKey);

// The configuration key of the kind's kernel command line, or empty.
QString commandLineKeyForKind(int viewKind);

// Everything a full load applies to one view.
struct LoadedEntry {
    QString label;
    QString text;
    bool isCommandLine = false;
    QString key = QString();
    // The value leads outside the images directory: `text` is left empty.
    bool outsideImages = false;
};
struct ImagesConfig {
    bool lowFormat = false;
    LcdTypeEffect hdmi;
    QList<LoadedEntry> entries;
};
ImagesConfig readImagesConfig(int viewKind, const QString &imagesDir, const QString &iniPath,
                              const QString &userDataKey);
// Why an entry's value was not loaded, naming its key, translated.
QString outsideImagesMessage(const QString &key);
