#pragma once
// A window that paints its own light backgrounds (pictures, fixed fills)
// needs dark text on them, whatever the desktop's palette. Where the
// desktop's palette would draw text that does not stand out against light
// colours (a dark theme, a high-contrast one in light on black), the window
// takes the style's standard light palette instead; a light palette is left
// as it is, so on a light desktop the window looks exactly as before. The
// choice is made again whenever the desktop's palette changes. Windows of
// their own (message boxes, the serial terminal) keep following the desktop.

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

class LightPaletteKeeper : public QObject
{
    Q_OBJECT
public:
    explicit LightPaletteKeeper(QWidget *window);

    // The least contrast text must have against what it stands on.
    static constexpr double minimumContrast = 4.5;
    // The contrast ratio of two colours (1 to 21), from their relative
    // luminance.
    static double contrastRatio(const QColor &a, const QColor &b);
    // Whether the text colours of `palette` stand out against light
    // backgrounds and its own.
    static bool suitsLightBackgrounds(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void give(QWidget *widget);

    QWidget *window;
    bool applying = false;
    bool overridden = false;
};
