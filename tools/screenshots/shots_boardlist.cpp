// The main window with three boards on one bus, flashing all of them at
// once with "All boards": the list of boards in the side menu shows each
// one's progress. In English and Chinese.
#include "tools/screenshots/shots.h"

#include "boardlink/boardlink.h"
#include "boardlink/boardset.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/boardlistview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "settings/appsettings.h"
#include "sim/simulatedbus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString boardsImages()
{
    const QString dir = scratchDirectory() + QStringLiteral("/boards");
    QDir().mkpath(dir);
    QFile kernel(dir + QStringLiteral("/zImage"));
    if (kernel.open(QIODevice::WriteOnly))
        kernel.write(QByteArray(24 << 20, 'k'));
    QFile ini(dir + QStringLiteral("/Corvidstone.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("Linux-Kernel = zImage\r\n");
    return dir;
}

// Each board at its own pace, so that the rows show different figures.
std::vector<SimulatedBoard::Config> threeBoards()
{
    std::vector<SimulatedBoard::Config> configs;
    SimulatedBus::parseSetting(QStringLiteral("210;4412,emmc=16G;6410"), configs);
    const int delays[] = {125, 160, 200};
    for (size_t i = 0; i < configs.size(); ++i) {
        configs[i].busyPolls = 0;
        configs[i].resetMs = 0;
        configs[i].delayUs = delays[i];
    }
    return configs;
}

void shootBoards(bool chinese)
{
    QTranslator translator;
    if (chinese && translator.load(QApplication::applicationDirPath() + QStringLiteral("/language-cn.qm")))
        QApplication::installTranslator(&translator);
    chineseUi = chinese ? 1 : 0;
    SimulatedBus bus(threeBoards());
    setUsbBackend(&bus);
    imagesDirectory = boardsImages();
    {
        TMainWidget window;
        window.move(0, 0);
        window.show();
        waitFor([&] {
            int ready = 0;
            for (BoardLink *link : window.boards->links())
                ready += window.boards->isReady(link) ? 1 : 0;
            return ready == 3;
        });
        TConfigView *view = window.burnSystemWidget->linuxView;
        window.burnSystemWidget->menu->linuxButton->click();
        view->imagesPathUpdatedSlot();
        view->allBoardsCheckBox->setChecked(true);
        view->oneKeyBurnButton->click();
        // The quickest board has logged its end (its lines tagged with its
        // port), the other two are still under way.
        waitFor([&] {
            const QList<BoardLink *> rows = window.boardList->listedLinks();
            const auto going = std::count_if(rows.cbegin(), rows.cend(), [&](BoardLink *link) {
                return window.boardList->stateText(link).contains(QLatin1Char('%'));
            });
            return rows.size() == 3 && going == 2
                   && view->logTextEdit->toPlainText().contains(QStringLiteral("[usb:1-2]"));
        });
        saveShotNow(&window, QStringLiteral("mainwindow-boards-flashing")
                                 + (chinese ? QStringLiteral("-cn") : QString()));
        view->cancelButton->click();
        waitFor([&] { return !view->busy; });
    }
    imagesDirectory.clear();
    setUsbBackend(nullptr);
    QApplication::removeTranslator(&translator);
    chineseUi = 0;
}

void shootBoardList()
{
    shootBoards(false);
    shootBoards(true);
}

ShotRegistrar registrar("boardlist", &shootBoardList);

} // namespace
