// The six configuration views idle, and one during, after and failing a run
// against the simulated board.
#include "tools/screenshots/shots.h"

#include "boardlink/tusbdevcommand.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// An images directory like the one on the board's DVD, with small files.
QString demoImagesDirectory()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QStringList files = {"u-boot.bin", "android/zImage", "android/ramdisk-uboot.img",
                                   "android/system.img", "android/userdata.img", "linux/zImage",
                                   "linux/rootfs.img", "wince/eboot.nb0", "wince/NK.bin",
                                   "wince/logo.bmp"};
        for (const QString &name : files) {
            QDir(dir.path()).mkpath(QFileInfo(name).path());
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, 'x'));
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

void ensureBoardLink()
{
    if (!boardLink)
        boardLink = new TUsbDevCommand;
}

void idleViews()
{
    ensureBoardLink();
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
}

static ShotRegistrar idle("flashing", &idleViews);
}
