#include "utilities/appbutton.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int iconSide = 64;
constexpr int captionTop = iconSide + 5;
// The caption's rectangle is a few pixels narrower than the button, which
// is only as wide as the caption: without this a long caption loses its
// first and last letters.
constexpr int captionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip;
}

AppButton::AppButton(QString text, QPixmap normal, QPixmap pressed, QWidget *parent)
    : QAbstractButton(parent), normalPixmap(normal), pressedPixmap(pressed), caption(text)
{
    // The caption is painted, not set as the button's text; screen readers
    // and scripted tests find the button by this name.
    setAccessibleName(caption);
    // Sized once from the caption; the page places the button, nothing else.
    const QFontMetrics metrics(font());
    resize(qMax(iconSide, metrics.horizontalAdvance(caption)),
           metrics.ascent() + metrics.descent() + captionTop);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int iconX = (w - iconSide) / 2;
    // Held down, picture and caption shift a pixel towards the bottom right.
    if (isDown()) {
        painter.drawPixmap(QRect(iconX + 1, 1, iconSide, iconSide), pressedPixmap);
        painter.setPen(QColor(11, 152, 230));
        painter.drawText(QRect(QPoint(1, captionTop), QPoint(w + 1, h - 1)),
                         captionFlags, caption);
    } else {
        painter.drawPixmap(QRect(iconX, 0, iconSide, iconSide), normalPixmap);
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(QRect(QPoint(2, captionTop), QPoint(w - 3, h - 1)),
                         captionFlags, caption);
    }
}
