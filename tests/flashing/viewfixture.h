#pragma once
// The six configuration views on one board link over a simulated board, with
// a stand-in for the Download page (locking and directory reloads), an
// images directory like the DVD's, and a watcher that answers modal dialogs.

#include "boardlink/boardlink.h"
#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "sim/simulatedboard.h"
#include "tests/support/boardlog.h"
#include "tests/support/patternbytes.h"
#include "tests/support/polledlink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTimerEvent>

#include <functional>
#include <map>
#include <memory>

// Does what the Download page does with the views' signals.
class DownloadPageStandIn : public QObject
{
    Q_OBJECT
public:
    QList<TConfigView *> views;
    QStringList lockEvents;   // "lock 1", "unlock 1": who asked
    QStringList switches;

public slots:
    void needEnableControler(bool enabled, int elseView)
    {
        lockEvents << QStringLiteral("%1 %2").arg(enabled ? "unlock" : "lock").arg(elseView);
        for (TConfigView *view : std::as_const(views)) {
            if (view->viewType != elseView)
                view->enableControls(enabled);
        }
    }
    void imagesPathUpdatedSlot()
    {
        for (TConfigView *view : std::as_const(views))
            view->imagesPathUpdatedSlot();
    }
    void switchView(QString name) { switches << name; }
};

// Answers every modal dialog that opens: message boxes are recorded and
// closed with OK, file dialogs get the next queued answer (empty: cancel).
class DialogWatcher : public QObject
{
public:
    QStringList messages;
    QList<Qt::TextFormat> messageFormats;   // of each box in messages
    QStringList fileAnswers;
    QStringList dialogTitles;
    QStringList dialogDirectories;

    DialogWatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }

private:
    void answer()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                messages << box->text();
                messageFormats << box->textFormat();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(widget)) {
                dialogTitles << dialog->windowTitle();
                dialogDirectories << dialog->directory().absolutePath();
                const QString path = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
                if (path.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(path);
                    // selectFile() leaves the name field alone while it has
                    // the focus, which it gets once the dialog's window is
                    // activated: sooner or later, by the machine's load. Type
                    // the answer there as a user would.
                    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(path);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                }
            }
        }
    }
    QTimer timer;
};

struct ViewFixture {
    explicit ViewFixture(const QString &cpuCode, const QString &emmc = QString())
        : board(boardConfig(cpuCode, emmc))
    {
        imagesDirectory.clear();
        setUsbBackend(&board);
        link = new PolledLink;
        front = new BoardLink(link);
        boardLink = front;
        for (int kind : {AndroidView, WinCEView, LinuxView, UbuntuView, UserBinRunView,
                         UserBinInstallView}) {
            auto *view = new TConfigView(kind);
            page.views << view;
            QObject::connect(view, &TConfigView::needEnableControler, &page,
                             &DownloadPageStandIn::needEnableControler);
            QObject::connect(view, &TConfigView::imagesPathUpdated, &page,
                             &DownloadPageStandIn::imagesPathUpdatedSlot);
            QObject::connect(view, &TConfigView::switchView, &page, &DownloadPageStandIn::switchView);
            view->followLink(front);
        }
        writeImages();
    }
    ~ViewFixture()
    {
        qDeleteAll(page.views);
        delete front;
        delete link;
        boardLink = nullptr;
        setUsbBackend(nullptr);
        imagesDirectory.clear();
    }
    ViewFixture(const ViewFixture &) = delete;
    ViewFixture &operator=(const ViewFixture &) = delete;

    static SimulatedBoard::Config boardConfig(const QString &cpuCode, const QString &emmc)
    {
        SimulatedBoard::Config config;
        config.cpuCode = cpuCode;
        config.emmc = emmc;
        config.resetMs = 0;
        config.busyPolls = 1;
        return config;
    }

    TConfigView *view(int kind) const
    {
        for (TConfigView *v : page.views) {
            if (v->viewType == kind)
                return v;
        }
        return nullptr;
    }

    // Writes one image, distinct in content, and remembers it by its value.
    void writeImage(const QString &value, int size)
    {
        const QString path = images.filePath(value);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        const QByteArray data = patternBytes(size, int(sources.size()) + 1);
        file.write(data);
        sources[value] = data;
    }
    QByteArray source(const QString &value) const { return sources.at(value); }

    void writeImages()
    {
        // Sizes around the packet sizes: several packets and a short last one.
        writeImage(QStringLiteral("u-boot.bin"), 3000);
        writeImage(QStringLiteral("android/zImage"), 70000);
        writeImage(QStringLiteral("android/ramdisk-uboot.img"), 2000);
        writeImage(QStringLiteral("android/system.img"), 140000);
        writeImage(QStringLiteral("android/userdata.img"), 1000);
        writeImage(QStringLiteral("android/userdata-16g.img"), 1500);
        writeImage(QStringLiteral("linux/zImage"), 5000);
        writeImage(QStringLiteral("linux/ramdisk.img"), 700);
        writeImage(QStringLiteral("linux/rootfs.img"), 9000);
        writeImage(QStringLiteral("ubuntu/zImage"), 4000);
        writeImage(QStringLiteral("ubuntu/rootfs.img"), 6000);
        writeImage(QStringLiteral("wince/eboot.nb0"), 1200);
        writeImage(QStringLiteral("wince/logo.bmp"), 800);
        writeImage(QStringLiteral("wince/NK.bin"), 11000);
        QFile ini(images.filePath(QStringLiteral("Corvidstone.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write the configuration file");
        ini.write("[Corvidstone]\r\n"
                  "USB-Mode = yes\r\n"
                  "LowFormat = Yes\r\n"
                  "LCD-Type = HDMI720P60\r\n"
                  "Android-BootLoader = u-boot.bin\r\n"
                  "Android-Kernel = android\\zImage\r\n"
                  "Android-CommandLine = console=ttySAC2,115200 androidboot.console=ttySAC2\r\n"
                  "Android-RamDisk = android\\ramdisk-uboot.img\r\n"
                  "Android-RootFs-InstallImage = android/system.img\r\n"
                  "Android-UserData = android\\userdata.img\r\n"
                  "Android-UserData-4G = android\\userdata-4g.img\r\n"
                  "Android-UserData-16G = android\\userdata-16g.img\r\n"
                  "Linux-BootLoader = u-boot.bin\r\n"
                  "Linux-Kernel = linux/zImage\r\n"
                  "Linux-CommandLine = root=/dev/mtdblock4   console=ttySAC0,115200 init=/linuxrc\r\n"
                  "Linux-RamDisk = linux/ramdisk.img\r\n"
                  "Linux-RootFs-InstallImage = linux/rootfs.img\r\n"
                  "Ubuntu-BootLoader = u-boot.bin\r\n"
                  "Ubuntu-Kernel = ubuntu/zImage\r\n"
                  "Ubuntu-CommandLine = console=ttySAC0 root=/dev/mmcblk0p2  rootwait\r\n"
                  "Ubuntu-RootFs-InstallImage = ubuntu/rootfs.img\r\n"
                  "WindowsCE6-Bootloader = wince\\eboot.nb0\r\n"
                  "WindowsCE6-BootLogo = wince\\logo.bmp\r\n"
                  "WindowsCE6-InstallImage = wince\\NK.bin\r\n");
    }

    // Picks the images directory through the view's button and dialog.
    bool pickImagesDirectory(TConfigView *through)
    {
        dialogs.fileAnswers << images.path();
        QTest::mouseClick(through->browerImagesFolderButton, Qt::LeftButton);
        return imagesDirectory == images.path();
    }

    // Finds, greets and identifies the board.
    bool attach()
    {
        link->poll();
        return link->IsConnected();
    }

    // Unplugs the board and attaches `next` in its place; `next` must
    // outlive the fixture.
    bool attachInstead(SimulatedBoard &next)
    {
        board.unplug();
        link->poll();
        if (link->IsConnected())
            return false;
        setUsbBackend(&next);
        return attach();
    }

    // Starts marks: what the board receives from here on.
    void mark() { commandMark = int(board.commandLog().size()); }
    // The board's operations ("CRVS ..." lines) since the mark.
    QStringList operations() const { return boardOperations(board.commandLog().mid(commandMark)); }
    // The tags of the files announced since the mark.
    QStringList announcedTags() const { return ::announcedTags(operations()); }

    // Presses the view's action button and waits for the sequence to end.
    bool runToEnd(TConfigView *view, int timeoutMs = 20000)
    {
        QPushButton *button = view->runButton ? view->runButton : view->oneKeyBurnButton;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([view] { return view->busy; }, 2000))
            return false;
        return QTest::qWaitFor([view] { return !view->busy; }, timeoutMs);
    }

    static void setEntry(TConfigView *view, const QString &label, bool checked)
    {
        QCheckBox *check = view->fileCheckBoxFor(label);
        if (check->isChecked() != checked)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    }
    static void setOption(QCheckBox *box, bool checked)
    {
        if (box->isChecked() != checked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static QString logText(TConfigView *view) { return view->logTextEdit->toPlainText(); }
    static QString lastLogLine(TConfigView *view)
    {
        return logText(view).split(QLatin1Char('\n')).constLast();
    }

    QTemporaryDir images;
    std::map<QString, QByteArray> sources;
    SimulatedBoard board;
    PolledLink *link = nullptr;
    BoardLink *front = nullptr;   // what the views and receivers hold
    DownloadPageStandIn page;
    DialogWatcher dialogs;
    int commandMark = 0;
};
