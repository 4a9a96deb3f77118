// The six configuration views idle, and one during, after and failing a run
// against the simulated board.
#include "tools/screenshots/shots.h"

#include "boardlink/boardlink.h"
#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "sim/simulatedboard.h"
#include "tests/support/polledlink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTimerEvent>

#include <functional>

namespace {
// An images directory like the one on the board's DVD, with small files. It
// sits at a fixed path, as the views show where each file is.
QString demoImagesDirectory()
{
    static const QDir dir(scratchDirectory() + QStringLiteral("/images"));
    // The files are written by the first call of a run only; later calls just return the same
    // path. The scratch directory is emptied once, before the first shot, so nothing made here
    // disappears in between.
    static bool made = false;
    if (!made) {
        made = true;
        QDir().mkpath(dir.path());
        const QStringList files = {"u-boot.bin", "android/zImage", "android/ramdisk-uboot.img",
                                   "android/system.img", "android/userdata.img", "android/userdata-16g.img", "linux/zImage",
                                   "linux/rootfs.img", "wince/eboot.nb0", "wince/NK.bin",
                                   "wince/logo.bmp"};
        for (const QString &name : files) {
            // QFile does not create missing parent directories, so android, linux and wince are
            // made here. For u-boot.bin the path is ".", which already exists.
            QDir(dir.path()).mkpath(QFileInfo(name).path());
            QFile file(dir.filePath(name));
            // system.img gets 1 MiB and every other file 4096 bytes, so the system image makes up
            // most of an Android run, the part runningViews() wants to catch.
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(name.endsWith(QLatin1String("system.img")) ? 1 << 20 : 4096, 'x'));
        }
        QFile ini(dir.filePath(QStringLiteral("Corvidstone.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("LowFormat = No\r\n"
                      "LCD-Type = W70\r\n"
                      "Android-BootLoader = u-boot.bin\r\n"
                      "Android-Kernel = android\\zImage\r\n"
                      "Android-CommandLine = console=ttySAC0,115200 androidboot.console=ttySAC0\r\n"
                      "Android-RamDisk = android\\ramdisk-uboot.img\r\n"
                      "Android-RootFs-InstallImage = android\\system.img\r\n"
                      "Android-UserData = android\\userdata.img\r\n"
                      "Android-UserData-16G = android\\userdata-16g.img\r\n"
                      "Linux-BootLoader = u-boot.bin\r\n"
                      "Linux-Kernel = linux/zImage\r\n"
                      "Linux-CommandLine = root=/dev/mtdblock4 console=ttySAC0,115200 init=/linuxrc\r\n"
                      "Linux-RootFs-InstallImage = linux/rootfs.img\r\n"
                      "WindowsCE6-Bootloader = wince\\eboot.nb0\r\n"
                      "WindowsCE6-BootLogo = wince\\logo.bmp\r\n"
                      "WindowsCE6-InstallImage = wince\\NK.bin\r\n");
    }
    return QDir::cleanPath(dir.path());
}

// A link polled by hand, on a simulated board.
void idleViews()
{
    // No board: a link without its poll timer, so it never looks for one.
    PolledLink link;
    BoardLink front(&link);
    // The global is borrowed: it points at a local object while the views exist, and has to be put
    // back before that object goes out of scope.
    BoardLink *previous = boardLink;
    boardLink = &front;
    imagesDirectory = demoImagesDirectory();
    const QList<QPair<int, const char *>> kinds = {
        {AndroidView, "flashing_android_idle"}, {LinuxView, "flashing_linux_idle"},
        {WinCEView, "flashing_wince_idle"},     {UserBinRunView, "flashing_userbin_run_idle"},
        {UserBinInstallView, "flashing_userbin_install_idle"},
        {UbuntuView, "flashing_ubuntu_idle"}};
    for (const auto &kind : kinds) {
        TConfigView view(kind.first);
        view.imagesPathUpdatedSlot();
        saveShot(&view, QString::fromLatin1(kind.second));
    }
    boardLink = previous;
}

// Runs events until the condition holds or the time is up. A timeout only shows in the result,
// which the callers here ignore, so a stuck run still gives a picture, though of the wrong moment.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met during the last round of events still counts after
    // the clock has run out.
    return done();
}

// Closes the message boxes a failing run opens.
void closeMessageBoxesSoon(QObject *owner)
{
    // Owned by the view, so it stops when the view is deleted. A box with its own event loop still
    // lets timers fire, so it can be closed while waitFor() is held up inside it.
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                box->accept();
        }
    });
    timer->start(20);
}

struct DemoRun {
    explicit DemoRun(const char *cpuCode, int kind) : board(config(cpuCode))
    {
        setUsbBackend(&board);
        link = new PolledLink;
        front = new BoardLink(link);
        previous = boardLink;
        boardLink = front;
        imagesDirectory = demoImagesDirectory();
        view = new TConfigView(kind);
        view->followLink(front);
        view->imagesPathUpdatedSlot();
        view->show();
        link->poll();
        closeMessageBoxesSoon(view);
    }
    ~DemoRun()
    {
        delete view;
        delete front;
        delete link;
        boardLink = previous;
        setUsbBackend(nullptr);
    }
    static SimulatedBoard::Config config(const char *cpuCode)
    {
        SimulatedBoard::Config c;
        c.cpuCode = QString::fromLatin1(cpuCode);
        c.emmc = QStringLiteral("16G");
        c.resetMs = 0;
        c.busyPolls = 1;
        return c;
    }
    void start()
    {
        view->oneKeyBurnButton->click();
        waitFor([this] { return view->busy; });
    }
    SimulatedBoard board;
    PolledLink *link = nullptr;
    BoardLink *front = nullptr;
    BoardLink *previous = nullptr;
    TConfigView *view = nullptr;
};

void runningViews()
{
    {
        DemoRun run("4412", AndroidView);
        run.view->lowFormatCheckBox->setChecked(true);
        run.board.setTransferDelayUs(20000);
        run.start();
        QProgressBar *bar = run.view->progressBar;
        waitFor([&] {
            return run.view->progressLabel->text().contains(QLatin1String("System"))
                && bar->value() > bar->maximum() / 3;
        });
        // The link reports progress at most every 50 ms of the clock, so
        // where the bar stands here depends on the machine; a fixed point
        // keeps the picture the same from one run to the next.
        bar->setValue(bar->maximum() * 2 / 5);
        saveShotNow(run.view, QStringLiteral("flashing_android_running"));
        // Cancelled there: the log says what was cut.
        run.view->cancelButton->click();
        run.board.setTransferDelayUs(0);
        saveShot(run.view, QStringLiteral("flashing_android_cancelled"));
    }
    {
        DemoRun run("210", LinuxView);
        run.start();
        waitFor([&] { return !run.view->busy; });
        saveShot(run.view, QStringLiteral("flashing_linux_succeeded"));
    }
    {
        DemoRun run("210", LinuxView);
        int transfers = 0;
        QObject::connect(run.link, &TUsbDevCommand::SendMaxSize, run.view, [&] {
            if (++transfers == 2)
                run.board.replyAtExchange(run.board.exchangeCount() + 1, "x");
        });
        run.start();
        waitFor([&] { return !run.view->busy; });
        saveShot(run.view, QStringLiteral("flashing_linux_failed"));
    }
    {
        // A CPU without a default load address: an empty field with a hint.
        DemoRun run("4412", UserBinRunView);
        saveShot(run.view, QStringLiteral("flashing_userbin_run_no_default_address"));
    }
}

// Both carry the same area, so asking for "flashing" runs both. The sort by area does not keep the
// order of equal entries, so neither function may rely on the other having run first.
static ShotRegistrar idle("flashing", &idleViews);
static ShotRegistrar running("flashing", &runningViews);
}
