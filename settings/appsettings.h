#pragma once
// Program-wide settings state: the interface language flag and where the
// settings file lives.

#include <QString>

// 1 while the interface language is Chinese. Set at start-up, changed by the
// language setting view, read by views that pick language variants.
extern int chineseUi;

// `dir` with a "/" appended unless it is empty or already ends in "/" or "\".
QString withTrailingSeparator(const QString &dir);

// The directory of the executable, with forward slashes and a trailing "/".
QString applicationDirectory();

// The settings file: "settings.ini" in the application directory while that
// is the user's own to write (the portable form), otherwise the user's own
// copy, as for an installed program (see chooseSettingsFile).
QString settingsFilePath();

// Whether the file or directory at `path` may be written by this process.
bool isWritablePath(const QString &path);

// Whether `path`, the program's directory or a file in it, is this user's
// own to write: writable, owned by this user, and not part of an installed
// program (one in <prefix>/lib/tessalink that <prefix>/bin/tessalink links
// to), which root may write but every user runs. On other systems than
// Unix: whether it is writable.
bool isOwnWritablePath(const QString &path);

// "settings.ini" in `programDirectory` when the file there may be written,
// or, while it does not exist, when the directory may; otherwise
// "tessalink/settings.ini" in `userConfigDirectory`.
QString chooseSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                           bool (*canWrite)(const QString &path) = isOwnWritablePath);

// "settings.ini" in `programDirectory` when chooseSettingsFile() picks the
// user's file instead: values set there (by an administrator, say) are read
// for the keys the user's file lacks, and it is never written. Empty when the
// file beside the program is the settings file itself.
QString fallbackSettingsFile(const QString &programDirectory, const QString &userConfigDirectory,
                             bool (*canWrite)(const QString &path) = isOwnWritablePath);

// fallbackSettingsFile() for this program.
QString fallbackSettingsFilePath();

// `path` for QSettings to read: itself when it does not exist or is a
// regular file of at most a few MiB, otherwise empty (nothing is read): a
// pipe there would hold the program at its start, a device fill its memory.
QString settingsFileToRead(const QString &path);
