#pragma once
// The first view of the Download page: a welcome picture above a page that
// either explains how to bring a board into USB download mode or lists the
// attached board's hardware information.

#include <QPixmap>
#include <QString>
#include <QWidget>

class BoardLink;
class QTextBrowser;
class UsbSpeedWarning;

// The connected page's text with "$HWINFO$" replaced by `info`, shown
// literally (HTML-escaped) with one line per line of the report.
QString connectedPageHtml(const QString &pageTemplate, const QString &info);

class THomeView : public QWidget
{
    Q_OBJECT
public:
    explicit THomeView(QWidget *parent);

    void updatePage(bool connected, QString info);
    // Shows what `to` reports (and the speed of its board) from now on,
    // and no longer what the link followed before did.
    void followLink(BoardLink *to);

    QPixmap background;
    QTextBrowser *webView = nullptr;
    // Below the page, while the board held is on a slow link.
    UsbSpeedWarning *speedWarning = nullptr;

public slots:
    void USBConnected(bool connected);
    void USBReportLog(int logCatalog, QString msg);
    void USBSendFinished(bool);
    void USBSendMaxSize(int MaxSize);
    void USBSendCurrentPos(int Pos);
    void USBNewDeviceAttached(QString HwInfo);
    void CpuRecognized();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardLink *link = nullptr;
};
