/*
 * Paints a button by hand, choosing its background and picture from the same held-or-disabled
 * test.
 */
#include "mainwindow/titlebutton.h"

#include <QPainter>

TitleButton::TitleButton(QString normalImagePath, QString pressedImagePath, QWidget *parent)
    : QAbstractButton(parent), normalImage(normalImagePath), pressedImage(pressedImagePath)
{
}

void TitleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(194, 229, 251));
    const bool pressedLook = isDown() || !isEnabled();
    if (pressedLook)
        painter.fillRect(rect(), QColor(217, 93, 77));
    // The picture is drawn unscaled: in a button 32 wide, a picture 12 wide starts at x = 10.
    const QPixmap &image = pressedLook ? pressedImage : normalImage;
    // Integer division: the picture's corner is rounded toward zero.
    painter.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}
