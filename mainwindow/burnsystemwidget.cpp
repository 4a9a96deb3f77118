#include "mainwindow/burnsystemwidget.h"

#include "about/taboutview.h"
#include "about/tlanguagesettingview.h"
#include "boardlink/boardlink.h"
#include "flashing/tconfigview.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmenu.h"
#include "settings/textfile.h"

#include <QPainter>
#include <QPushButton>

BurnSystemWidget::BurnSystemWidget(QWidget *parent, BoardLink *link)
    : QWidget(parent), currentView(QStringLiteral("homeView")), link(link)
{
    quickBootButton = new QPushButton(tr("Quick Boot"), this);
    quickBootButton->setStyleSheet(readTextFile(QStringLiteral(":/button3.css")));
    connect(quickBootButton, &QPushButton::clicked, this, &BurnSystemWidget::quickStartButtonClicked);

    menu = new TMenu(this);
    connect(menu, &TMenu::switchView, this, &BurnSystemWidget::switchView);

    homeView = new THomeView(this);
    androidView = new TConfigView(0, this);
    winCEView = new TConfigView(2, this);
    linuxView = new TConfigView(1, this);
    ubuntuView = new TConfigView(6, this);
    nonOSViewRun = new TConfigView(3, this);
    nonOSViewInstall = new TConfigView(4, this);
    languageSettingView = new TLanguageSettingView(this);
    aboutView = new TAboutView(this);

    views << homeView << androidView << linuxView << ubuntuView << winCEView << nonOSViewRun
          << nonOSViewInstall << languageSettingView << aboutView;

    for (QWidget *view : std::as_const(views)) {
        view->hide();
        auto *configView = qobject_cast<TConfigView *>(view);
        if (!configView)
            continue;
        connect(configView, &TConfigView::needEnableControler, this, &BurnSystemWidget::needEnableControler);
        connect(configView, &TConfigView::imagesPathUpdated, this, &BurnSystemWidget::imagesPathUpdatedSlot);
        connect(configView, &TConfigView::switchView, this, &BurnSystemWidget::switchView);
    }
    wireLink();
    views.first()->show();

    const bool connected = boardConnected();
    menu->USBConnected(connected);
    if (connected)
        homeView->updatePage(true, tr("Please wait while Tessalink gathers H/W information..."));
    else
        homeView->updatePage(false, QString());
}

bool BurnSystemWidget::boardConnected() const { return link && link->IsConnected(); }

// Every receiver hears of the link in the same order, whichever link it is:
// the home view, the menu, this page, then the system views.
void BurnSystemWidget::wireLink()
{
    homeView->followLink(link);
    menu->followLink(link);
    if (link)
        connectBoardLinkSignals(link, this);
    for (const ConfigViewEntry &entry : configViews())
        entry.view->followLink(link);
}

void BurnSystemWidget::followLink(BoardLink *to)
{
    if (to == link)
        return;
    if (link)
        link->disconnect(this);
    link = to;
    wireLink();
    catchUp();
    emit linkFollowed(link);
}

// What the link reported of its board before it was followed, told again in
// the order the link tells it: the CPU, the board's information, then that
// it is there (or that none is).
void BurnSystemWidget::catchUp()
{
    const bool connected = boardConnected();
    QList<QObject *> receivers = {homeView, menu, this};
    for (const ConfigViewEntry &entry : configViews())
        receivers << entry.view;
    if (connected && link->cpuTypeValue() != 0) {
        for (QObject *receiver : std::as_const(receivers))
            QMetaObject::invokeMethod(receiver, "CpuRecognized", Qt::DirectConnection);
    }
    if (connected && !link->hwInfo().isEmpty()) {
        for (QObject *receiver : std::as_const(receivers))
            QMetaObject::invokeMethod(receiver, "USBNewDeviceAttached", Qt::DirectConnection,
                                      Q_ARG(QString, link->hwInfo()));
    }
    for (QObject *receiver : std::as_const(receivers))
        QMetaObject::invokeMethod(receiver, "USBConnected", Qt::DirectConnection, Q_ARG(bool, connected));
}

QList<BurnSystemWidget::ConfigViewEntry> BurnSystemWidget::configViews() const
{
    return {{0, androidView}, {1, linuxView}, {6, ubuntuView},
            {2, winCEView}, {3, nonOSViewRun}, {4, nonOSViewInstall}};
}

TConfigView *BurnSystemWidget::configViewNamed(const QString &name) const
{
    const QList<QPair<QString, TConfigView *>> named = {
        {QStringLiteral("androidView"), androidView}, {QStringLiteral("winCEView"), winCEView},
        {QStringLiteral("linuxView"), linuxView}, {QStringLiteral("ubuntuView"), ubuntuView},
        {QStringLiteral("nonOSViewRun"), nonOSViewRun},
        {QStringLiteral("nonOSViewInstall"), nonOSViewInstall}};
    for (const auto &entry : named) {
        if (entry.first == name)
            return entry.second;
    }
    // For an unknown name switchView shows no view, having already hidden them all.
    return nullptr;
}

void BurnSystemWidget::needEnableControler(bool enabled, int elseView)
{
    quickBootButton->setEnabled(enabled);
    for (const ConfigViewEntry &entry : configViews()) {
        // The view of kind elseView keeps its state: with 0 all configuration views but
        // androidView change. Quick Boot follows the request in every case.
        if (entry.kind != elseView)
            entry.view->enableControls(enabled);
    }
}

void BurnSystemWidget::imagesPathUpdatedSlot()
{
    for (const ConfigViewEntry &entry : configViews())
        entry.view->imagesPathUpdatedSlot();
}

void BurnSystemWidget::quickStartButtonClicked()
{
    if (link)
        link->Boot();
}

void BurnSystemWidget::USBConnected(bool connected)
{
    // Opens the page remembered in currentView, which may have been asked for while no board was
    // there. A disconnect leaves the visible page as it is.
    if (connected)
        switchView(currentView);
}

// This page does nothing itself on these link events; the slots are there for the link's wiring, a
// template that takes receivers of different types.
void BurnSystemWidget::USBSendFinished(bool) {}
void BurnSystemWidget::USBReportLog(int, QString) {}
void BurnSystemWidget::USBSendMaxSize(int) {}
void BurnSystemWidget::USBSendCurrentPos(int) {}
void BurnSystemWidget::USBNewDeviceAttached(QString) {}
void BurnSystemWidget::CpuRecognized() {}

void BurnSystemWidget::switchView(QString name)
{
    for (QWidget *view : std::as_const(views))
        view->hide();
    // Stored before the connection is checked: asking for "linuxView" without a board shows the
    // home view, yet the name is kept, and USBConnected(true) then opens linuxView.
    currentView = name;
    if (name == QLatin1String("homeView")) {
        homeView->show();
        return;
    }
    if (name == QLatin1String("aboutView")) {
        aboutView->show();
        return;
    }
    if (name == QLatin1String("languageSettingView")) {
        languageSettingView->show();
        return;
    }
    if (!boardConnected()) {
        homeView->show();
        return;
    }
    if (TConfigView *view = configViewNamed(name)) {
        view->show();
        view->updateActionRadioButtons();
    }
}

void BurnSystemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 200, height()), QColor(233, 236, 238));
}

void BurnSystemWidget::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    menu->setGeometry(0, 0, 200, h - 40);
    quickBootButton->setGeometry(10, h - 35, 180, 30);
    // Hidden views are sized too, so a switch needs no layout. At a width of 1000 a view spans 796
    // pixels from x = 201, leaving 3 free at the right.
    for (QWidget *view : std::as_const(views))
        view->setGeometry(201, 0, w - 204, h);
}
