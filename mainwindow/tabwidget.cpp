#include "mainwindow/tabwidget.h"

#include "mainwindow/tabbutton.h"
#include "widgets/artwork.h"

#include <QPainter>

namespace {
constexpr int tabWidth = 100;
constexpr int tabHeight = 70;
}

TabWidget::TabWidget(QWidget *parent) : QWidget(parent)
{
    const QPixmap downloadIcon = artworkPixmap(QStringLiteral(":/tabdownload_icon.png"));
    const QPixmap serialIcon = artworkPixmap(QStringLiteral(":/serialport_icon.png"));
    const QPixmap toolsIcon = artworkPixmap(QStringLiteral(":/tabtools_icon.png"));
    downloadTab = new TabButton(tr("Download"), downloadIcon, downloadIcon, this, true);
    serialPortTab = new TabButton(tr("Serial Port"), serialIcon, serialIcon, this, false);
    utilitiesTab = new TabButton(tr("Utilities"), toolsIcon, toolsIcon, this, false);
    tabs << downloadTab << serialPortTab << utilitiesTab;
    for (TabButton *tab : std::as_const(tabs))
        connect(tab, &QAbstractButton::clicked, this, &TabWidget::btnClicked);
    // The window starts on the Download page.
    downloadTab->setEnabled(false);
    resize(tabWidth * tabs.size(), tabHeight);
}

void TabWidget::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(233, 236, 238));
}

void TabWidget::resizeEvent(QResizeEvent *)
{
    for (int i = 0; i < tabs.size(); ++i)
        tabs.at(i)->setGeometry(tabWidth * i, 0, tabWidth, tabHeight);
}

void TabWidget::btnClicked()
{
    QObject *clicked = sender();
    // Returns before the loop below, so the selected page tab stays disabled and the terminal can
    // be requested again.
    if (clicked == serialPortTab) {
        emit openSerialPortAss();
        return;
    }
    // One tab ends up disabled, and this is settled before switchTag goes out.
    for (TabButton *tab : std::as_const(tabs))
        tab->setEnabled(tab != clicked);
    if (clicked == downloadTab)
        emit switchTag(QStringLiteral("burnSystem"));
    else if (clicked == utilitiesTab)
        emit switchTag(QStringLiteral("tools"));
}
