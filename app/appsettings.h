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

// The settings file: "settings.ini" in the application directory.
QString settingsFilePath();
