#include "mainwindow/menubutton.h"

#include "mainwindow/selectableaccessible.h"

#include <QPainter>

MenuButton::MenuButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent), caption(text)
{
    // The caption is painted, not set as the button's text; screen readers
    // and scripted tests find the entry by this name.
    setAccessibleName(text);
    installSelectableAccessibility();
}

void MenuButton::setCaption(const QString &text)
{
    caption = text;
    setAccessibleName(text);
    update();
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int top = (height() - 24) / 2;
    // A disabled entry is painted as selected, so whoever enables or disables it also changes its
    // highlight.
    const bool selected = isDown() || !isEnabled();
    QColor textColor;
    if (selected) {
        painter.fillRect(rect(), QColor(125, 185, 216));
        textColor = Qt::white;
    } else {
        painter.fillRect(rect(), QColor(233, 236, 238));
        textColor = dimmed ? QColor(123, 123, 123) : QColor(Qt::black);
    }
    QRect textRect;
    if (iconPixmap.isNull()) {
        // Each indent level moves the text 24 pixels: level 2 starts at 53, or at 82 with an icon,
        // which itself stays at the left edge.
        textRect = QRect(indent == 0 ? 0 : indent * 24 + 5, top, w, 24);
    } else {
        painter.drawPixmap(QRect(0, top, 24, 24), iconPixmap);
        textRect = QRect(indent == 0 ? 29 : indent * 24 + 34, top, w - 26, 24);
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, caption);
}
