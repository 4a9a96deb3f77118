#pragma once
// The program's one main window: frameless, fixed 900 x 723, painted by
// itself and moved by dragging its surface. It owns the board link, the
// Download page, the status line and the version label.

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class BoardListView;
class BoardSet;
class BurnSystemWidget;
class CloseConfirmation;
class MiscToolsWidget;
class QLabel;
class SerialPortDialog;
class TabWidget;
class TitleButton;

namespace Ui {
class Widget;
}

class BoardLink;
class TMainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TMainWidget(QWidget *parent = nullptr);
    ~TMainWidget() override;

    Ui::Widget *ui = nullptr;
    QString hwInfo;
    QPoint dragOffset;
    bool dragging = false;
    TabWidget *tabWidget = nullptr;          // the tab bar
    TitleButton *closeButton = nullptr;
    TitleButton *miniButton = nullptr;
    QPixmap background;
    QLabel *statusText = nullptr;
    QLabel *statusIcon = nullptr;
    QPixmap connectedIcon;
    QPixmap disconnectedIcon;
    QLabel *versionLabel = nullptr;
    BurnSystemWidget *burnSystemWidget = nullptr;
    MiscToolsWidget *miscToolsWidget = nullptr;   // the Utilities page
    QList<QWidget *> pages;
    // The serial terminal window: no parent, created on the first request
    // and kept for the rest of the run.
    SerialPortDialog *serialDialog = nullptr;
    // Asks before a close that would cut a flash short.
    CloseConfirmation *closeConfirmation = nullptr;

    // Every board present, each on a link of its own, and their list.
    BoardSet *boards = nullptr;
    BoardListView *boardList = nullptr;

    // The link of the board the window works with (the program-wide
    // boardLink is kept to it): the page and the status line follow it.
    BoardLink *followedLink() const { return link; }
    void followLink(BoardLink *to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Its receiver slots stay private; only the link's wiring reaches them.
    template <typename Receiver> friend void connectBoardLinkSignals(BoardLink *, Receiver *);

private slots:
    void mini();
    void USBConnected(bool connected);
    void USBSendFinished(bool result);
    void USBReportLog(int logCatalog, QString msg);
    void USBSendMaxSize(int MaxSize);
    void USBSendCurrentPos(int Pos);
    void USBNewDeviceAttached(QString HwInfo);
    void CpuRecognized();
    void switchTag(QString tag);
    void openSerialPortAss();
    void showAccessDenied(bool denied);

private:
    void updateConnectionStatus(bool connected);
    void followLinkProblems();
    void followRuns();
    void announceNewBoard(BoardLink *board);
    QString newBoardText(BoardLink *board) const;
    void logNewBoard(BoardLink *board);

    BoardLink *link = nullptr;
    int runsGoing = 0; // boards being flashed
    BoardLink *newBoard = nullptr; // announced, see announceNewBoard()
};
