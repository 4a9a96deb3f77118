// The main window when a board is found but may not be opened: the status
// line says which command tells what to do.
#include "tools/screenshots/shots.h"

#include "boardlink/usbbackendselect.h"
#include "mainwindow/tmainwidget.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>

namespace {

void shootAccessDenied()
{
    SimulatedBoard::Config config;
    config.accessDenied = true;
    SimulatedBoard board(config);
    setUsbBackend(&board);
    {
        TMainWidget window;
        window.move(0, 0);
        QDeadlineTimer deadline(8000);
        while (!window.statusText->text().contains(QStringLiteral("denied")) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        saveShot(&window, QStringLiteral("mainwindow-access-denied"));
    }
    setUsbBackend(nullptr);
}

ShotRegistrar registrar("usbaccess", &shootAccessDenied);

} // namespace
