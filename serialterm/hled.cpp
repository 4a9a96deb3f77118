#include "serialterm/hled.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

HLed::HLed(QWidget *parent) : QWidget(parent) {}

QColor HLed::color() const { return ledColor; }

QSize HLed::sizeHint() const { return {20, 20}; }

QSize HLed::minimumSizeHint() const { return {16, 16}; }

void HLed::setColor(QColor color)
{
    if (color == ledColor)
        return;
    ledColor = color;
    update();
}

void HLed::toggle() { turnOn(!isOn); }

void HLed::turnOn(bool on)
{
    const bool changed = on != isOn;
    isOn = on;
    update();
    if (changed)
        emit litChanged(isOn);
}

void HLed::turnOn() { turnOn(true); }

void HLed::turnOff(bool off) { turnOn(!off); }

void HLed::turnOff() { turnOff(true); }

int HLed::ledWidth() const { return std::max(0, std::min(width(), height()) - 2); }

namespace {
// A pixel rectangle from (x1, y1) to (x2, y2), both corners included.
QRect corners(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }
}

void HLed::paintEvent(QPaintEvent *)
{
    const int d = ledWidth();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QColor base = isOn ? ledColor : QColor(Qt::darkGray);
    painter.setBrush(base);
    painter.drawEllipse(corners(1, 1, d - 1, d - 1));

    // Highlight: rings that shrink towards the upper left, one colour step
    // lighter for every three of them.
    QPen pen;
    pen.setWidth(2);
    int lines = 2 * d / 3;
    if (lines > 0) {
        const int factor = 100 + 260 / lines;
        int p = d / 5 + 1;
        int e = lines + d / 5;
        QColor shade = base;
        for (;;) {
            shade = shade.lighter(factor);
            pen.setColor(shade);
            painter.setPen(pen);
            painter.drawEllipse(corners(p, p, e, e));
            if (lines == 1)
                break;
            painter.drawEllipse(corners(p, p, e - 1, e - 1));
            if (lines == 2)
                break;
            e -= 2;
            painter.drawEllipse(corners(p, p, e, e));
            lines -= 3;
            if (lines == 0)
                break;
            ++p;
        }
    }

    // Rim: twelve pairs of 15-degree arcs from the lower right, darkening as
    // they run round both sides to the upper left.
    painter.setBrush(Qt::NoBrush);
    QColor rim = palette().color(QPalette::Light);
    const qreal half = pen.widthF() / 2;
    const QRectF rimRect(half, half, d - half, d - half);
    for (int k = 0; k < 12; ++k) {
        pen.setColor(rim);
        painter.setPen(pen);
        painter.drawArc(rimRect, -600 + 240 * k, 240);
        painter.drawArc(rimRect, -840 - 240 * k, 240);
        rim = rim.darker(110);
    }
}
