#include "mainwindow/thomeview.h"

#include "boardlink/boardlink.h"
#include "mainwindow/usbspeedwarning.h"
#include "settings/appsettings.h"
#include "settings/textfile.h"
#include "widgets/artwork.h"

#include <QPainter>
#include <QTextBrowser>
#include <QUrl>

QString connectedPageHtml(const QString &pageTemplate, const QString &info)
{
    // Escape first: done after the line breaks are inserted, it would turn the break tags into
    // visible text.
    QString shown = info.toHtmlEscaped();
    shown.replace(QLatin1String("\n"), QLatin1String("<br>"));
    QString page = pageTemplate;
    page.replace(QLatin1String("$HWINFO$"), shown, Qt::CaseSensitive);
    return page;
}

THomeView::THomeView(QWidget *parent) : QWidget(parent)
{
    background = artworkPixmap(chineseUi ? QStringLiteral(":/homeviewbackground-cn.png")
                                         : QStringLiteral(":/homeviewbackground.png"));
    webView = new QTextBrowser(this);
    webView->setGeometry(22, 142, 660, 395);
    webView->setFrameShape(QFrame::NoFrame);
    webView->setOpenLinks(false);
    speedWarning = new UsbSpeedWarning(nullptr, this);
    // Level with Quick Boot, below the page, where nothing else is drawn.
    speedWarning->setGeometry(22, 586, 660, 30);
}

void THomeView::updatePage(bool connected, QString info)
{
    if (!connected) {
        webView->setSource(QUrl(chineseUi ? QStringLiteral("qrc:/homeview-cn.html")
                                          : QStringLiteral("qrc:/homeview.html")));
        return;
    }
    const QString page = readTextFile(chineseUi ? QStringLiteral(":/homeview_connected-cn.html")
                                                : QStringLiteral(":/homeview_connected.html"));
    // Forget the help page's address, so relative references resolve nowhere.
    webView->setSource(QUrl());
    webView->setHtml(connectedPageHtml(page, info));
}

void THomeView::followLink(BoardLink *to)
{
    if (link)
        link->disconnect(this);
    link = to;
    // The warning was connected first when it was made with its link.
    speedWarning->followLink(link);
    if (link)
        connectBoardLinkSignals(link, this);
}

void THomeView::USBConnected(bool connected)
{
    // A new connection changes nothing yet, as the report to show arrives with
    // USBNewDeviceAttached.
    if (!connected)
        updatePage(false, QString());
}

void THomeView::USBReportLog(int, QString) {}
void THomeView::USBSendFinished(bool) {}
void THomeView::USBSendMaxSize(int) {}
void THomeView::USBSendCurrentPos(int) {}

void THomeView::USBNewDeviceAttached(QString HwInfo)
{
    updatePage(true, HwInfo);
}

void THomeView::CpuRecognized() {}

void THomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background);
}
