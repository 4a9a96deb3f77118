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

#include "mainwindow/windowfit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTranslator>

#include <cstdio>

namespace {

// Gives up after eight seconds without telling the caller, so the next picture is taken either
// way.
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
    // Set before the window is built, and put back to 0 at the end so that later shots start from
    // English. Without a catalogue the -cn pictures are still made, only with no translator
    // installed.
    chineseUi = chinese ? 1 : 0;

    SimulatedBoard::Config config;
    config.extraInfoLines = {QStringLiteral("LCD: W70"), QStringLiteral("NAND: 1G")};
    SimulatedBoard board(config);
    // Unplugged before it becomes the backend, so the first picture shows no board.
    board.unplug();
    setUsbBackend(&board);
    {
        // The inner block destroys the window before the backend is cleared and the board goes out
        // of scope.
        TMainWidget window;
        window.move(0, 0);
        saveShot(&window, QStringLiteral("mainwindow-noboard") + suffix);

        board.plug();
        waitFor([&] { return !window.hwInfo.isEmpty(); });
        saveShot(&window, QStringLiteral("mainwindow-board") + suffix);

        TMenu *menu = window.burnSystemWidget->menu;
        const QStringList names = {"myboard", "status", "android", "wince", "linux",
                                   "ubuntu", "userbin", "settings", "language", "about"};
        // Names go by position in allButtons, so the two lists must keep the same order and names
        // needs an entry for each button. Starting at 2 passes over "myboard" and "status"; the
        // first picture is "android".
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

// The Linux view with a board, on a desktop with a dark palette: the
// window keeps the colours of its own light backgrounds.
void shootDarkPalette()
{
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    SimulatedBoard::Config config;
    config.extraInfoLines = {QStringLiteral("LCD: W70"), QStringLiteral("NAND: 1G")};
    SimulatedBoard board(config);
    setUsbBackend(&board);
    {
        TMainWidget window;
        window.move(0, 0);
        window.show();
        waitFor([&] { return !window.hwInfo.isEmpty(); });
        window.burnSystemWidget->menu->linuxButton->click();
        saveShot(&window, QStringLiteral("mainwindow-dark-palette"));
    }
    setUsbBackend(nullptr);
    QApplication::setPalette(before);
}

// The window at 125 % on a 1366 x 768 laptop screen, drawn by a copy of
// this program that runs on such a screen: the window in its frame that
// fits the screen, scrolled to the top and to the bottom, on the screen.
void shootScaledScreen()
{
    if (!qEnvironmentVariableIsSet(scaledScreenVariable)) {
        const QString scratch = scratchDirectory() + QStringLiteral("/scaled");
        QDir().mkpath(scratch);
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(scaledScreenVariable), QStringLiteral("1366x768@1.25"));
        env.insert(QStringLiteral("TMPDIR"), scratch);
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QApplication::applicationFilePath(), {shotDirectory(), QStringLiteral("scaled-screen")});
        if (!copy.waitForFinished(120000) || copy.exitCode() != 0)
            std::fprintf(stderr, "the scaled screen's pictures failed\n");
        return;
    }
    SimulatedBoard::Config config;
    config.extraInfoLines = {QStringLiteral("LCD: W70"), QStringLiteral("NAND: 1G")};
    SimulatedBoard board(config);
    setUsbBackend(&board);
    {
        TMainWidget window;
        WindowFit fit(&window);
        fit.show();
        waitFor([&] { return !window.hwInfo.isEmpty(); });
        window.burnSystemWidget->menu->linuxButton->click();
        QWidget *shown = fit.topLevel();
        auto *frame = qobject_cast<QScrollArea *>(shown);
        for (const bool bottom : {false, true}) {
            if (frame)
                frame->verticalScrollBar()->setValue(bottom ? frame->verticalScrollBar()->maximum() : 0);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // The screen in its pixels, the window where it stands on it.
            QScreen *screen = shown->screen();
            const qreal scale = screen->devicePixelRatio();
            QImage desktop((screen->geometry().size() * scale), QImage::Format_RGB32);
            desktop.fill(QColor(47, 52, 59));
            {
                QPainter painter(&desktop);
                // In the screen's pixels, one for one.
                QImage window = shown->grab().toImage();
                window.setDevicePixelRatio(1);
                painter.drawImage(QPoint(qRound(shown->x() * scale), qRound(shown->y() * scale)), window);
            }
            desktop.setDevicePixelRatio(1);
            saveImage(desktop, bottom ? QStringLiteral("mainwindow-125-1366x768-scrolled")
                                      : QStringLiteral("mainwindow-125-1366x768"));
        }
    }
    setUsbBackend(nullptr);
}

// Only in the copy that runs on the scaled screen.
void shootInScaledCopy()
{
    if (qEnvironmentVariableIsSet(scaledScreenVariable))
        shootScaledScreen();
}

ShotRegistrar registrar("mainwindow", &shootMainWindow);
ShotRegistrar fullSpeedRegistrar("mainwindow", &shootFullSpeedWarning);
ShotRegistrar darkRegistrar("mainwindow", &shootDarkPalette);
ShotRegistrar scaledRegistrar("mainwindow", &shootScaledScreen);
ShotRegistrar scaledCopyRegistrar("scaled-screen", &shootInScaledCopy);

} // namespace
