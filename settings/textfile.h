#pragma once

#include <QString>

// Reads a whole text file or resource (read-only, text mode; a leading UTF-8
// byte-order mark selects UTF-8). Empty when it cannot be opened.
QString readTextFile(const QString &path);
