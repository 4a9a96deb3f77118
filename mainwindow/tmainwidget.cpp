#include "mainwindow/tmainwidget.h"

#include "boardlink/boardfacts.h"
#include "boardlink/boardlink.h"
#include "boardlink/boardset.h"
#include "boardlink/connectionstatus.h"
#include "boardlink/usbbackend.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/tconfigview.h"
#include "mainwindow/boardlistview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/closeconfirmation.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/terminalmemory.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/windowaccessibility.h"
#include "mainwindow/windowkeyboard.h"
#include "serialterm/serialportdialog.h"
#include "settings/appsettings.h"
#include "settings/productinfo.h"
#include "utilities/misctoolswidget.h"
#include "widgets/artwork.h"
#include "widgets/focusring.h"
#include "widgets/lightpalette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace Ui {
// The window's form: it creates no children and only applies the window
// settings (name, fixed size, icon and title).
class Widget
{
public:
    void setupUi(QWidget *window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("Widget"));
        window->resize(900, 723);
        window->setMinimumSize(900, 723);
        window->setMaximumSize(900, 723);
        window->setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
        retranslateUi(window);
    }
    void retranslateUi(QWidget *window)
    {
        window->setWindowTitle(QCoreApplication::translate("Widget", "Tessalink (by Corvidstone,%1)")
                                   .arg(QLatin1String(makerWebAddress)));
    }
};
}

TMainWidget::TMainWidget(QWidget *parent) : QWidget(parent), ui(new Ui::Widget)
{
    connectedIcon = artworkPixmap(QStringLiteral(":/connected_icon.png"));
    disconnectedIcon = artworkPixmap(QStringLiteral(":/disconnected_icon.png"));
    background =
        artworkPixmap(chineseUi ? QStringLiteral(":/background-cn.png") : QStringLiteral(":/background.png"));
    ui->setupUi(this);

    // The board links come first: every view is given the first one as it is
    // built, the one the window follows until another board is selected.
    boards = new BoardSet(this);
    boardLink = boards->firstLink();
    link = boardLink;
    connectBoardLinkSignals(link, this);

    setWindowFlags(Qt::FramelessWindowHint);
    connectedIcon = resizedArtwork(connectedIcon, QSize(12, 12));
    disconnectedIcon = resizedArtwork(disconnectedIcon, QSize(12, 12));

    statusText = new QLabel(this);
    // Named for scripted tests, which read the status line from the window.
    statusText->setObjectName(QStringLiteral("statusText"));
    // The line repeats what the board reports: as markup it could draw
    // links or make the label load any file the board names.
    statusText->setTextFormat(Qt::PlainText);
    statusIcon = new QLabel(this);
    versionLabel = new QLabel(QLatin1String(tessalinkVersion), this);
    versionLabel->setStyleSheet(QStringLiteral("color:rgb(100,100,100)"));

    closeButton = new TitleButton(QStringLiteral(":/close_normal.png"),
                                  QStringLiteral(":/close_clicked.png"), this);
    // Both show only a picture; screen readers say what it stands for.
    closeButton->setAccessibleName(tr("Close"));
    closeConfirmation = new CloseConfirmation(this);
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        if (closeConfirmation->allowClose())
            QCoreApplication::quit();
    });
    miniButton = new TitleButton(QStringLiteral(":/mini_normal.png"),
                                 QStringLiteral(":/mini_clicked.png"), this);
    miniButton->setAccessibleName(tr("Minimise"));
    connect(miniButton, &QAbstractButton::clicked, this, &TMainWidget::mini);

    burnSystemWidget = new BurnSystemWidget(this, boardLink);
    burnSystemWidget->show();
    boardList = new BoardListView(boards, burnSystemWidget);
    connect(boardList, &BoardListView::shownChanged, this,
            [this] { updateConnectionStatus(link->IsConnected()); });
    connect(boards, &BoardSet::selectionChanged, this, &TMainWidget::followLink);
    connect(boards, &BoardSet::newBoard, this, &TMainWidget::announceNewBoard);
    // A waiting board that goes, or is picked, is no longer news.
    connect(boards, &BoardSet::boardChanged, this, [this](BoardLink *board) {
        if (board == newBoard)
            updateConnectionStatus(link->IsConnected());
    });
    followRuns();

    miscToolsWidget = new MiscToolsWidget(this);
    pages << burnSystemWidget << miscToolsWidget;
    for (QWidget *page : std::as_const(pages))
        page->hide();
    pages.first()->show();
    // Last, so that the tab bar lies above the pages.
    tabWidget = new TabWidget(this);
    connect(tabWidget, &TabWidget::switchTag, this, &TMainWidget::switchTag);
    connect(tabWidget, &TabWidget::openSerialPortAss, this, &TMainWidget::openSerialPortAss);
    followLinkProblems();

    updateConnectionStatus(link->IsConnected());

    // Readable on any desktop palette, with the keyboard and a screen reader.
    new LightPaletteKeeper(this);
    new FocusRing(this);
    new WindowKeyboard(this);
    nameWindowControls(this);
}

TMainWidget::~TMainWidget()
{
    // The terminal has no parent; it goes with the window it belongs to,
    // which ends the program.
    delete serialDialog;
    delete ui;
    // The link dies with this window, after this part of it is gone: it may
    // no longer call this window's slots, and nothing may reach it later.
    if (link)
        link->disconnect(this);
    if (boardLink && boardLink->parent() == this)
        boardLink = nullptr;
}

// After the page, as when the window was built.
void TMainWidget::followLinkProblems()
{
    connect(link, &BoardLink::accessDeniedChanged, this, &TMainWidget::showAccessDenied);
    connect(link, &BoardLink::linkFailed, this, [this] { updateConnectionStatus(false); });
}

// While a run goes on (on one board or on all) the selection stays where it
// is, and the list shows each run's board.
void TMainWidget::followRuns()
{
    for (TConfigView *view : burnSystemWidget->findChildren<TConfigView *>()) {
        view->offerAllBoards(boards);
        connect(view, &TConfigView::runStarted, this, [this](BoardLink *board) {
            if (newBoard == link) {
                newBoard = nullptr;
                updateConnectionStatus(link->IsConnected());
            }
            ++runsGoing;
            boards->setRunGoing(true);
            boardList->runStarted(board);
        });
        connect(view, &TConfigView::runProgress, boardList, &BoardListView::runProgress);
        connect(view, &TConfigView::runEnded, this, [this](BoardLink *board, bool ok) {
            runsGoing = std::max(0, runsGoing - 1);
            boards->setRunGoing(runsGoing > 0);
            boardList->runEnded(board, ok);
        });
    }
}

// A board the window has not held on its port before, come while a run goes
// on or after a board was lost: it is not the one that left, and says so.
// The line keeps saying so while the board is there, until it is picked
// (or, when it is the one worked with, until a run starts); the log says so
// once, as soon as the board has said what it is.
void TMainWidget::announceNewBoard(BoardLink *board)
{
    newBoard = board;
    if (board->hwInfo().isEmpty()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(board, &BoardLink::NewDeviceAttached, this, [this, board, once] {
            disconnect(*once);
            logNewBoard(board);
            updateConnectionStatus(link->IsConnected());
        });
    } else {
        logNewBoard(board);
    }
    updateConnectionStatus(link->IsConnected());
}

QString TMainWidget::newBoardText(BoardLink *board) const
{
    const BoardFacts facts = boardFactsFrom(board->hwInfo());
    const QString identity = facts.lines.join(QStringLiteral(" / "));
    return board == link ? tr("A new board on %1: %2").arg(BoardSet::portOf(board), identity)
                         : tr("A new board on %1, waiting to be picked in the list: %2")
                               .arg(BoardSet::portOf(board), identity);
}

void TMainWidget::logNewBoard(BoardLink *board)
{
    const QString line =
        QStringLiteral("<font color=blue>%1</font>").arg(newBoardText(board).toHtmlEscaped());
    for (TConfigView *view : burnSystemWidget->findChildren<TConfigView *>())
        view->appendLog(line);
}

void TMainWidget::followLink(BoardLink *to)
{
    if (!to || to == link)
        return;
    link->disconnect(this);
    link = to;
    boardLink = to;
    hwInfo = link->hwInfo();
    connectBoardLinkSignals(link, this);
    burnSystemWidget->followLink(link);
    followLinkProblems();
    updateConnectionStatus(link->IsConnected());
}

void TMainWidget::mini()
{
    // The window may sit in a frame that scrolls it on a small screen.
    window()->showMinimized();
}

void TMainWidget::USBConnected(bool connected)
{
    if (!connected)
        hwInfo.clear();
    updateConnectionStatus(connected);
}

void TMainWidget::USBSendFinished(bool) {}
void TMainWidget::USBReportLog(int, QString) {}
void TMainWidget::USBSendMaxSize(int) {}
void TMainWidget::USBSendCurrentPos(int) {}

void TMainWidget::USBNewDeviceAttached(QString HwInfo)
{
    hwInfo = HwInfo;
    updateConnectionStatus(link && link->IsConnected());
}

void TMainWidget::CpuRecognized() {}

// A link that could not start, or a USB stack that could not, finds no
// board: the line says why instead of calling the board absent.
void TMainWidget::updateConnectionStatus(bool connected)
{
    statusIcon->setPixmap(connected ? connectedIcon : disconnectedIcon);
    if (newBoard && (!boards->isPresent(newBoard) || (newBoard != link && boards->selected() == newBoard)))
        newBoard = nullptr;
    if (newBoard && (newBoard != link || connected)) {
        statusText->setText(newBoardText(newBoard));
        return;
    }
    // With several boards, the line says whose it is.
    const QString whose = boardList && !boardList->isHidden() && !BoardSet::portOf(link).isEmpty()
                              ? BoardSet::portOf(link) + QStringLiteral(": ")
                              : QString();
    if (connected) {
        statusText->setText(whose + connectedStatusText(hwInfo));
        return;
    }
    QString problem = link ? link->startFailure() : QString();
    UsbBackend *backend = usbBackend();
    if (problem.isEmpty() && backend)
        problem = QString::fromStdString(backend->unavailableReason());
    statusText->setText(whose + (problem.isEmpty() ? notConnectedStatusText() : problem));
}

void TMainWidget::mousePressEvent(QMouseEvent *event)
{
    // Where the platform moves the window itself it keeps it on the screens
    // and it is the only way on some; elsewhere the window follows by hand.
    QWindow *handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle && handle->startSystemMove()) {
        dragging = false;
        return;
    }
    dragOffset = event->globalPosition().toPoint() - window()->pos();
    dragging = true;
}

void TMainWidget::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void TMainWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        window()->move(event->globalPosition().toPoint() - dragOffset);
}

void TMainWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255));
    painter.drawPixmap(QRect(0, 0, 900, 723), background);
}

void TMainWidget::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    burnSystemWidget->setGeometry(5, 73, w - 10, h - 102);
    miniButton->setGeometry(w - 68, 2, 32, 25);
    closeButton->setGeometry(w - 34, 2, 32, 25);
    statusIcon->setGeometry(1, h - 22, 12, 12);
    statusText->setGeometry(14, h - 30, w - 156, 29);
    versionLabel->setGeometry(w - 141, h - 30, 140, 29);
    tabWidget->move(0, 0);
    miscToolsWidget->setGeometry(5, 73, w - 10, h - 102);
    // In the side menu, just above Quick Boot.
    boardList->setGeometry(5, 0, 190, 0);
    boardList->placeAbove(h - 102 - 40);
}

void TMainWidget::closeEvent(QCloseEvent *event)
{
    if (closeConfirmation->allowClose())
        event->accept();
    else
        event->ignore();
}

void TMainWidget::switchTag(QString tag)
{
    for (QWidget *page : std::as_const(pages))
        page->hide();
    if (tag == QLatin1String("burnSystem"))
        burnSystemWidget->show();
    else if (tag == QLatin1String("tools"))
        miscToolsWidget->show();
}

void TMainWidget::openSerialPortAss()
{
    if (!serialDialog) {
        serialDialog = new SerialPortDialog(nullptr);
        new TerminalMemory(serialDialog);
    }
    serialDialog->show();
    if (serialDialog->isMinimized())
        serialDialog->showNormal();
    if (!serialDialog->isActiveWindow())
        serialDialog->activateWindow();
}

// A board the user may not open would otherwise leave the line saying no
// board is there.
void TMainWidget::showAccessDenied(bool denied)
{
    if (!denied) {
        updateConnectionStatus(link && link->IsConnected());
        return;
    }
    statusIcon->setPixmap(disconnectedIcon);
    statusText->setText(tr("Board found, but access was denied: run 'tessalink-cli udev' for the steps"));
}
