#pragma once
// The settings file is only ever written as a regular file (it is read only
// as one, see settingsFileToRead()). A link is followed to the file it leads
// to, which is then written in its place, so the link keeps pointing where
// it did; a device, a pipe, a directory, a file too large to be settings or
// a link that leads nowhere is refused. Writing replaces the file in one
// step: a reader sees the old contents or the new, never half.

#include <QString>
#include <QVariantMap>

// The file the settings at `path` live in: `path` itself, or the regular
// file at the end of its links; a path where nothing is yet when no file is
// there. Empty, with the reason in `why`, when it is no place for settings.
QString settingsFileTarget(const QString &path, QString *why = nullptr);

// Sets the keys of `values` ("Group/key"; an invalid QVariant removes the
// key) in the INI file at `path`, keeping its other keys, and replaces the
// file in one step. A file that may be written in a directory that may not
// is written in place. False, with the reason in `why`, when the file was
// refused or could not be written.
bool writeSettingsFile(const QString &path, const QVariantMap &values, QString *why = nullptr);
