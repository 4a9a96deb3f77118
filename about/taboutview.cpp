#include "about/taboutview.h"

#include "settings/productinfo.h"
#include "widgets/artwork.h"

#include <QApplication>
#include <QPainter>

TAboutView::TAboutView(QWidget *parent)
    : QWidget(parent), background(artworkPixmap(QStringLiteral(":/aboueme.png")))
{
    // The version is painted; screen readers and scripted tests read it here.
    setAccessibleName(versionText());
}

QString TAboutView::versionText() const
{
    return QStringLiteral("%1: %2").arg(tr("Version"), QLatin1String(tessalinkVersion));
}

void TAboutView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, width(), height()), background);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(192, 192, 192));
    // The text box is 240 by 24 pixels: in a 640 by 480 view it starts at (400, 456).
    painter.drawText(QRect(width() - 240, height() - 24, 240, 24), Qt::AlignCenter, versionText());
}
