#pragma once
// `tessalink --help` and `tessalink --version`: answered before anything
// else happens, so they print and end without a window, without a display
// and without asking a running copy for anything.

#include <QStringList>

#include <cstdio>
#include <optional>

// When `arguments` (without the program's name) ask for help or for the
// version, prints the answer to `out` and gives the exit code; nothing
// otherwise, so any other argument (Qt's own, such as -platform) reaches the
// application object as before.
std::optional<int> answerInformationRequest(const QStringList &arguments, std::FILE *out);

// What --help prints.
QString helpText();
