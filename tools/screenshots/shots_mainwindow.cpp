// The main window without a board, with a simulated board and its
// information, and with each side-menu entry's view, in English and Chinese.
#include "tools/screenshots/shots.h"

#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbbackendselect.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "mainwindow/usbspeedwarning.h"
#include "settings/appsettings.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTranslator>

namespace {

void waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(8000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void shootWindow(bool chinese)
{
    const QString suffix = chinese ? QStringLiteral("-cn") : QString();
    QTranslator translator;
    if (chinese) {
        if (translator.load(QApplication::applicationDirPath() + QStringLiteral("/language-cn.qm")))
            QApplication::installTranslator(&translator);
    }
    chineseUi = chinese ? 1 : 0;

    SimulatedBoard::Config config;
    config.extraInfoLines = {QStringLiteral("LCD: W70"), QStringLiteral("NAND: 1G")};
    SimulatedBoard board(config);
    board.unplug();
    setUsbBackend(&board);
    {
        TMainWidget window;
        window.move(0, 0);
        saveShot(&window, QStringLiteral("mainwindow-noboard") + suffix);

        board.plug();
        waitFor([&] { return !window.hwInfo.isEmpty(); });
        saveShot(&window, QStringLiteral("mainwindow-board") + suffix);

        TMenu *menu = window.burnSystemWidget->menu;
        const QStringList names = {"myboard", "status", "android", "wince", "linux",
                                   "ubuntu", "userbin", "settings", "language", "about"};
        for (int i = 2; i < menu->allButtons.size(); ++i) {
            menu->allButtons.at(i)->click();
            saveShot(&window, QStringLiteral("mainwindow-view-%1").arg(names.at(i)) + suffix);
        }
    }
    setUsbBackend(nullptr);
    QApplication::removeTranslator(&translator);
    chineseUi = 0;
}

void shootMainWindow()
{
    shootWindow(false);
    shootWindow(true);
}

// The home view of a board on a full-speed link, with its warning.
void shootFullSpeedWarning()
{
    SimulatedBoard::Config config;
    SimulatedBoard::parseSetting(QStringLiteral("210,usb=full"), config);
    config.extraInfoLines = {QStringLiteral("LCD: W70"), QStringLiteral("NAND: 1G")};
    SimulatedBoard board(config);
    setUsbBackend(&board);
    {
        TMainWidget window;
        window.move(0, 0);
        QWidget *warning = window.burnSystemWidget->homeView->speedWarning;
        waitFor([&] { return !window.hwInfo.isEmpty() && warning->isVisibleTo(&window); });
        saveShot(&window, QStringLiteral("mainwindow-fullspeed-warning"));
    }
    setUsbBackend(nullptr);
}

ShotRegistrar registrar("mainwindow", &shootMainWindow);
ShotRegistrar fullSpeedRegistrar("mainwindow", &shootFullSpeedWarning);

} // namespace
