#pragma once

class QSettings;

// What start-up takes from the settings file: the interface language and the
// point size of the application font.
struct StartupSettings {
    bool chinese = false;
    int fontSize = 10;
};

// Reads "language" (exactly "cn" selects Chinese, anything else English) and
// then "fontSize_cn" or "fontSize_en" from the group `settings` is in. A key
// `settings` lacks is taken from `fallback` (open on the same group) when
// given; keys absent from both take their defaults; a font size that is not
// a whole number reads 0. Only reads: a missing file stays missing.
StartupSettings readStartupSettings(const QSettings &settings, const QSettings *fallback = nullptr);
