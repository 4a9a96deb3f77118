#pragma once
// The program's icon for the desktop's icon theme, drawn like the window
// icon (the product mark on a light tile) at every size a theme asks for.

#include <QList>
#include <QString>

// The square sizes, in pixels, of the theme's PNG icons.
QList<int> appIconSizes();

// Writes one PNG per size, named "<size>x<size>.png", and "scalable.svg" into
// `directory`; false when a file cannot be written.
bool writeAppIcons(const QString &directory);
