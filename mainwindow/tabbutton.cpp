#include "mainwindow/tabbutton.h"

#include "mainwindow/selectableaccessible.h"
#include "widgets/artwork.h"

#include <QPainter>

namespace {
const QRect iconRect(32, 12, 36, 36);
}

TabButton::TabButton(QString text, QPixmap iconNormal, QPixmap iconSelected, QWidget *parent, bool firstTab)
    : QAbstractButton(parent), iconNormal(iconNormal), iconSelected(iconSelected),
      backgroundNormal(artworkPixmap(QStringLiteral(":/tabnormal.png"))),
      backgroundSelected(artworkPixmap(QStringLiteral(":/tabselected.png"))), caption(text),
      firstTab(firstTab)
{
    // The caption is painted, not set as the button's text; screen readers
    // and scripted tests find the tab by this name.
    setAccessibleName(caption);
    installSelectableAccessibility();
    // The first tab has no divider on its left edge.
    if (firstTab)
        backgroundNormal = artworkPixmap(QStringLiteral(":/tabnormal_1btn.png"));
    resize(100, 70);
}

void TabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown() || !isEnabled()) {
        painter.drawPixmap(0, 0, backgroundSelected);
        painter.drawPixmap(iconRect, iconSelected);
        painter.setPen(Qt::white);
    } else {
        painter.drawPixmap(0, 0, backgroundNormal);
        painter.drawPixmap(iconRect, iconNormal);
        painter.setPen(QColor(86, 124, 142));
    }
    painter.drawText(QRect(2, 50, width() - 4, 24), Qt::AlignHCenter | Qt::AlignTop, caption);
}
