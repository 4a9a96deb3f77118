#include "mainwindow/titlebutton.h"

#include "widgets/artwork.h"

#include <QPainter>

TitleButton::TitleButton(QString normalImagePath, QString pressedImagePath, QWidget *parent)
    : QAbstractButton(parent), normalImage(artworkPixmap(normalImagePath)),
      pressedImage(artworkPixmap(pressedImagePath))
{
}

void TitleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(194, 229, 251));
    const bool pressedLook = isDown() || !isEnabled();
    if (pressedLook)
        painter.fillRect(rect(), QColor(217, 93, 77));
    const QPixmap &image = pressedLook ? pressedImage : normalImage;
    // Integer division: the picture's corner is rounded toward zero.
    const QSize size = image.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, image);
}
