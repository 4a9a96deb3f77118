#include "widgets/lightpalette.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace {
double luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

// The light colours the window paints behind its text: white and the grey of
// its panels.
const QColor lightBackgrounds[] = {QColor(255, 255, 255), QColor(233, 236, 238)};
}

double LightPaletteKeeper::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool LightPaletteKeeper::suitsLightBackgrounds(const QPalette &palette)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            for (const QColor &background : lightBackgrounds) {
                if (contrastRatio(palette.color(group, role), background) < minimumContrast)
                    return false;
            }
        }
        if (contrastRatio(palette.color(group, QPalette::Text), palette.color(group, QPalette::Base))
            < minimumContrast)
            return false;
    }
    return true;
}

LightPaletteKeeper::LightPaletteKeeper(QWidget *watchedWindow) : QObject(watchedWindow), window(watchedWindow)
{
    // Widgets made later inside the window are polished before they show.
    qApp->installEventFilter(this);
    apply();
}

bool LightPaletteKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationPaletteChange && watched == window && !applying)
        apply();
    else if (type == QEvent::Polish && overridden && watched->isWidgetType()
             && window->isAncestorOf(static_cast<QWidget *>(watched)))
        give(static_cast<QWidget *>(watched));
    return false;
}

// Each widget gets the palette itself: below a widget with a style sheet the
// palette is taken from the application, not from the parent.
void LightPaletteKeeper::give(QWidget *widget)
{
    if (widget->isWindow() && widget != window)
        return;
    applying = true;
    widget->setPalette(overridden ? window->style()->standardPalette() : QPalette());
    applying = false;
}

void LightPaletteKeeper::apply()
{
    const bool light = suitsLightBackgrounds(QApplication::palette());
    // A palette that suits is never touched: the window inherits it as ever.
    if (light && !overridden)
        return;
    overridden = !light;
    give(window);
    for (QWidget *widget : window->findChildren<QWidget *>())
        give(widget);
}
