#pragma once

#include <QColor>
#include <QPixmap>

// A square of one colour, to tell which picture a widget draws where.
inline QPixmap solidPixmap(QColor colour, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return pixmap;
}
