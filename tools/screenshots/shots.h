#pragma once
// A tiny registry for the screenshot program: each area adds a file
// shots_<area>.cpp that registers a function drawing its windows.

#include <QPalette>
#include <QRect>
#include <QString>

class QImage;
class QWidget;

using ShotFunction = void (*)();

struct ShotRegistrar {
    ShotRegistrar(const char *area, ShotFunction function);
};

// Renders `widget` offscreen (after processing pending events) and writes
// <output directory>/<name>.png.
void saveShot(QWidget *widget, const QString &name);

// Renders `widget` as it is at this moment, without letting pending events
// run: for a window in the middle of a run, whose next step would otherwise
// land in the picture at a moment that depends on the machine's speed.
void saveShotNow(QWidget *widget, const QString &name);

// Renders the part `region` of `widget`, as saveShot does.
void saveShotRegion(QWidget *widget, const QRect &region, const QString &name);

// Writes `image` as <output directory>/<name>.png.
void saveImage(const QImage &image, const QString &name);

// "WIDTHxHEIGHT@SCALE" in the environment of a copy of the program that
// renders as on such a screen.
inline constexpr char scaledScreenVariable[] = "TESSALINK_SCREENSHOT_SCREEN";

// A dark desktop palette, as a dark theme gives it.
QPalette darkPalette();

// The directory the pictures go to.
QString shotDirectory();

// A directory of a fixed name (in the system's temporary directory) for the
// files the windows show, so their paths read the same in every run. It is
// made empty when the program starts and removed when it ends.
QString scratchDirectory();
