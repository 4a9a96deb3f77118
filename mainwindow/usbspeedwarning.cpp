#include "mainwindow/usbspeedwarning.h"

#include "boardlink/boardlink.h"
#include "boardlink/usbtransport.h"

UsbSpeedWarning::UsbSpeedWarning(BoardLink *link, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("usbSpeedWarning"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setIndent(6);
    setStyleSheet(QStringLiteral("color:rgb(176,0,0);background:rgb(255,244,229);"
                                 "border:1px solid rgb(224,160,0)"));
    setText(tr("Board connected at USB full speed: flashing will be slow; try another port or cable"));
    hide();
    followLink(link);
}

void UsbSpeedWarning::followLink(BoardLink *to)
{
    if (link)
        link->disconnect(this);
    link = to;
    if (!link) {
        hide();
        return;
    }
    connect(link, &BoardLink::usbSpeedChanged, this, &UsbSpeedWarning::showSpeed);
    // A board that leaves takes its warning with it, whatever came before.
    connect(link, &BoardLink::Connected, this, [this](bool connected) {
        if (!connected)
            hide();
    });
    showSpeed(link->usbSpeed());
}

void UsbSpeedWarning::showSpeed(UsbSpeed speed) { setVisible(usbSpeedIsSlow(speed)); }
