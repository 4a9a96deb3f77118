#pragma once
// A tiny registry for the screenshot program: each area adds a file
// shots_<area>.cpp that registers a function drawing its windows.

#include <QString>

class QWidget;

using ShotFunction = void (*)();

struct ShotRegistrar {
    ShotRegistrar(const char *area, ShotFunction function);
};

// Renders `widget` offscreen (after processing pending events) and writes
// <output directory>/<name>.png.
void saveShot(QWidget *widget, const QString &name);

// The directory the pictures go to.
QString shotDirectory();
