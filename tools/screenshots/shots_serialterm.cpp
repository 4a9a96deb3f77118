// The serial terminal: closed, receiving text, in hex, and sending a file.
// A pseudo-terminal plays the board.
#include "serialterm/screenview.h"
#include "serialterm/serialportdialog.h"
#include "serialterm/terminalrenderer.h"
#include "serialterm/terminalscreen.h"
#include "sim/simulatedboard.h"
#include "tools/screenshots/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#if __has_include(<pty.h>)
#include "tests/support/polledlink.h"
#include "tests/support/ptypair.h"
#define HAVE_PTY 1
#endif

#include <cstdio>
#include <functional>
#include <memory>

namespace {
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, five seconds at most: the pictures
// wait for what the board sent, not for a time that a loaded machine may
// not keep.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        wait(5);
}

#ifdef HAVE_PTY
// A pseudo-terminal for the terminal to open. Its own name changes from run
// to run, so the terminal opens it through a link of a fixed name.
std::unique_ptr<PtyPair> linkedPty(const char *linkName, const char *skipped)
{
    auto pty = std::make_unique<PtyPair>();
    const QString port = scratchDirectory() + QLatin1Char('/') + QLatin1String(linkName);
    if (!pty->isOpen() || !QFile::link(pty->slavePath, port)) {
        std::fprintf(stderr, "no pseudo-terminal linked as %s: %s skipped\n", qPrintable(port), skipped);
        return nullptr;
    }
    return pty;
}
#endif

template <class T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

const char bootLog[] = "\r\nHyperload 2.3 (Dec 18 2026 - 09:12:44)\r\n\r\n"
                       "CPU:  ARM Cortex-A9 quad core @ 1.4 GHz\r\n"
                       "DRAM: 1 GiB\r\n"
                       "MMC:  eMMC 16 GiB, SD card not present\r\n"
                       "Net:  dm9000\r\n"
                       "Hit any key to stop autoboot:  0\r\n"
                       "Loading kernel from eMMC ... done\r\n"
                       "Starting kernel ...\r\n\r\n"
                       "[    0.000000] Booting Linux on physical CPU 0xa00\r\n"
                       "[    0.000000] Machine: Corvidstone board\r\n"
                       "[    1.204312] mmc0: new high speed DDR MMC card at address 0001\r\n"
                       "[    2.885120] VFS: Mounted root (ext4 filesystem) on device 179:2.\r\n"
                       "\r\nCorvidstone login: ";

#ifdef HAVE_PTY
void shootTerminal()
{
    const auto pty = linkedPty("ttyUSB0", "serial terminal shots");
    if (!pty)
        return;
    const int master = pty->masterDescriptor();
    const QString port = scratchDirectory() + QStringLiteral("/ttyUSB0");

    SerialPortDialog dialog;
    dialog.resize(836, 501);
    saveShot(&dialog, QStringLiteral("serialterm-closed"));

    child<QComboBox>(&dialog, "portBox")->setEditText(port);
    child<QPushButton>(&dialog, "openCloseButton")->click();
    pty->write(QByteArray(bootLog, sizeof bootLog - 1));
    child<QCheckBox>(&dialog, "showBackCheckBox")->setChecked(true);
    child<QPlainTextEdit>(&dialog, "sendEdit")->setPlainText(QStringLiteral("root"));
    auto *recvEdit = child<QPlainTextEdit>(&dialog, "recvEdit");
    waitUntil([&] { return recvEdit->toPlainText().contains(QLatin1String("login:")); });
    saveShot(&dialog, QStringLiteral("serialterm-open"));

    child<QPushButton>(&dialog, "clearRecvEditBoxBtn")->click();
    child<QCheckBox>(&dialog, "displayHEXCheckBox")->setChecked(true);
    const char frame[] = "\x55\xAA\x01\x10\x00\x42\xFF\x0D\x0A"
                         "Corvidstone";
    // One frame at a time, each shown before the next is sent, so every run
    // reads them in the same pieces.
    for (int i = 1; i <= 8; ++i) {
        pty->write(QByteArray(frame, sizeof frame - 1));
        waitUntil([&] {
            const QString shown = recvEdit->toPlainText();
            return shown.count(QLatin1String("43 6F 72 76")) == i
                   && shown.trimmed().endsWith(QLatin1String("65"));
        });
    }
    child<QCheckBox>(&dialog, "sendHEXCheckBox")->click();
    wait(100);
    saveShot(&dialog, QStringLiteral("serialterm-hex"));

    // The board does not read, so the transfer stays part-way while shot.
    const QString path = scratchDirectory() + QStringLiteral("/zImage");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(2 << 20, 'k'));
        file.close();
    }
    child<QPushButton>(&dialog, "clearRecvEditBoxBtn")->click();
    child<QCheckBox>(&dialog, "displayHEXCheckBox")->setChecked(false);
    child<QLineEdit>(&dialog, "sendFileEdit")->setText(QDir::toNativeSeparators(path));
    child<QPushButton>(&dialog, "sendFileBtn")->click();
    // Let the board take a good part of it, then stop reading.
    auto *bar = child<QProgressBar>(&dialog, "sendFileProgressBar");
    char sink[65536];
    for (int i = 0; i < 2000 && bar->value() < bar->maximum() * 2 / 5; ++i) {
        while (::read(master, sink, sizeof sink) > 0) {
        }
        wait(1);
    }
    // How far the board got depends on the machine's speed; a fixed point
    // keeps the picture the same from one run to the next.
    bar->setValue(bar->maximum() * 2 / 5);
    saveShotNow(&dialog, QStringLiteral("serialterm-sending"));
    child<QPushButton>(&dialog, "sendFileBtn")->click();
}

#endif

// The Chinese interface, from the catalogue beside the program.
void shootChinese()
{
    QTranslator translator;
    if (!translator.load(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("language-cn.qm")))) {
        std::fprintf(stderr, "no language-cn.qm: Chinese serial terminal shot skipped\n");
        return;
    }
    QCoreApplication::installTranslator(&translator);
    {
        SerialPortDialog dialog;
        dialog.resize(836, 501);
        child<QCheckBox>(&dialog, "showBackCheckBox")->setChecked(true);
        dialog.appendRecvHtml(
            QStringLiteral("<font color=gray>%1: AT+VERSION</font><br>").arg(SerialPortDialog::tr("Send")));
        saveShot(&dialog, QStringLiteral("serialterm-cn"));
    }
    QCoreApplication::removeTranslator(&translator);
}

#ifdef HAVE_PTY
ShotRegistrar registrar("serialterm", &shootTerminal);
#endif
ShotRegistrar chinese("serialterm", &shootChinese);
}

#ifdef HAVE_PTY
namespace {
// A boot in colour, as a board's loader and init system write it; the
// progress line is rewritten in place until it reads 100%.
const char colourBootLog[] =
    "\r\n\x1b[1mHyperload 2.3\x1b[0m (Dec 18 2026 - 09:12:44)\r\n"
    "DRAM: \x1b[32m1 GiB\x1b[0m\r\n"
    "\x1b[33mWarning:\x1b[0m SD card not present, booting from eMMC\r\n"
    "Loading kernel [          ]   0%\rLoading kernel [####      ]  40%\r"
    "Loading kernel [########  ]  80%\rLoading kernel [##########] 100%\r\n"
    "Starting kernel ...\r\n\r\n"
    "[    0.000000] Booting Linux on physical CPU 0xa00\r\n"
    "[    2.885120] VFS: Mounted root (ext4 filesystem) on device 179:2.\r\n"
    "[\x1b[0;32m  OK  \x1b[0m] Started \x1b[0;1;39mJournal Service\x1b[0m.\r\n"
    "[\x1b[0;32m  OK  \x1b[0m] Reached target \x1b[0;1;39mLocal File Systems\x1b[0m.\r\n"
    "[\x1b[0;1;31mFAILED\x1b[0m] Failed to start \x1b[0;1;39mBluetooth service\x1b[0m.\r\n"
    "[\x1b[0;32m  OK  \x1b[0m] Started \x1b[0;1;39mSerial Getty on ttyS0\x1b[0m.\r\n"
    "\r\n\x1b[1;34mCorvidstone\x1b[0m login: ";

void shootColours()
{
    const auto pty = linkedPty("ttyUSB1", "colour terminal shots");
    if (!pty)
        return;
    const QString port = scratchDirectory() + QStringLiteral("/ttyUSB1");

    SerialPortDialog dialog;
    dialog.resize(836, 501);
    child<QComboBox>(&dialog, "portBox")->setEditText(port);
    child<QPushButton>(&dialog, "openCloseButton")->click();
    // The line view, as a log of the boot.
    auto *recvEdit = child<QPlainTextEdit>(&dialog, "recvEdit");
    pty->write(QByteArray(colourBootLog, sizeof colourBootLog - 1));
    waitUntil([&] { return recvEdit->toPlainText().contains(QLatin1String("login:")); });
    saveShot(&dialog, QStringLiteral("serialterm-colours"));

    // The lines go straight to the box with fixed times, so that the picture
    // is the same from run to run.
    child<QPushButton>(&dialog, "clearRecvEditBoxBtn")->click();
    child<QCheckBox>(&dialog, "timestampCheckBox")->setChecked(true);
    const QByteArray lines[] = {
        "U-Boot> \x1b[1mmmc dev 1\x1b[0m\r\n",
        "switch to partitions #0, OK\r\n",
        "mmc1(part 0) is current device\r\n",
        "U-Boot> \x1b[1mbootz 0x40008000\x1b[0m\r\n",
        "Kernel image @ 0x40008000 [ 0x000000 - 0x6b2f40 ]\r\n",
        "\r\nStarting kernel ...\r\n",
        "[    0.000000] Booting Linux on physical CPU 0xa00\r\n",
        "[    1.204312] mmc0: new high speed DDR MMC card at address 0001\r\n",
        "[\x1b[0;32m  OK  \x1b[0m] Started \x1b[0;1;39mNetwork Time Synchronization\x1b[0m.\r\n",
        "\r\nCorvidstone login: "};
    QDateTime at(QDate(2026, 12, 18), QTime(9, 12, 44, 125));
    for (const QByteArray &line : lines) {
        dialog.terminalRenderer()->receive(line, at);
        at = at.addMSecs(37 + 3 * line.size());
    }
    saveShot(&dialog, QStringLiteral("serialterm-timestamps"));
    child<QPushButton>(&dialog, "openCloseButton")->click();
}

ShotRegistrar colours("serialterm", &shootColours);

// Terminal mode: the screen a board's programs draw on. A shell line
// edited in its middle, as a BusyBox line editor redraws it, then a
// vi-like editor on the alternate screen with one line changed in place,
// and a search in the scrollback.
const char shellSession[] = "\r\nCorvidstone login: root\r\n"
                            "\x1b[1;32mroot@corvidstone\x1b[0m:\x1b[1;34m~\x1b[0m# ls /boot\r\n"
                            "\x1b[1;34mdtbs\x1b[0m  zImage  initrd.img  \x1b[32mboot.scr\x1b[0m\r\n"
                            "\x1b[1;32mroot@corvidstone\x1b[0m:\x1b[1;34m~\x1b[0m# echo hello world"
                            // Home, then X: the rest of the line written again after it.
                            "\x1b[16DXecho hello world\x1b[16D";

const char viScreen[] =
    "\x1b[?1049h\x1b[1;23r\x1b[H\x1b[2J"
    "\x1b[1;34m#\x1b[0m \x1b[36m/etc/fstab\x1b[0m: static file system information\r\n"
    "\x1b[33mproc\x1b[0m            /proc   proc    defaults          0  0\r\n"
    "\x1b[33m/dev/mmcblk0p1\x1b[0m  /boot   vfat    defaults          0  2\r\n"
    "\x1b[33m/dev/mmcblk0p2\x1b[0m  /       ext4    defaults,noatime  0  1\r\n"
    "\x1b[34m~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\r\n~\x1b[0m"
    "\x1b[24;1H\x1b[7m\"/etc/fstab\" 4L, 214C\x1b[0m"
    // One line redrawn in place, the status line replaced, the cursor put back.
    "\x1b[3;1H\x1b[K\x1b[33m/dev/mmcblk0p1\x1b[0m  /boot   vfat    \x1b[1mdefaults,ro\x1b[0m       0  2"
    "\x1b[24;1H\x1b[K\x1b[1m-- INSERT --\x1b[0m\x1b[3;45H";

void shootScreen()
{
    const auto pty = linkedPty("ttyUSB2", "terminal screen shots");
    if (!pty)
        return;
    const QString port = scratchDirectory() + QStringLiteral("/ttyUSB2");
    SerialPortDialog dialog;
    dialog.resize(836, 501);
    child<QComboBox>(&dialog, "portBox")->setEditText(port);
    child<QPushButton>(&dialog, "openCloseButton")->click();
    child<QCheckBox>(&dialog, "terminalModeCheckBox")->setChecked(true);
    auto *view = child<ScreenView>(&dialog, "screenView");
    pty->write(QByteArray(colourBootLog, sizeof colourBootLog - 1));
    pty->write(QByteArray(shellSession, sizeof shellSession - 1));
    waitUntil([&] { return view->screen()->text().contains(QLatin1String("# Xecho hello world")); });
    saveShot(&dialog, QStringLiteral("serialterm-screen-shell"));

    pty->write(QByteArray(viScreen, sizeof viScreen - 1));
    waitUntil([&] { return view->screen()->text().contains(QLatin1String("-- INSERT --")); });
    saveShot(&dialog, QStringLiteral("serialterm-screen-vi"));

    pty->write("\x1b[?1049l\r\n");
    waitUntil([&] { return !view->screen()->alternateScreen(); });
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto *search = child<QLineEdit>(&dialog, "searchEdit");
    QTest::keyClicks(search, QStringLiteral("failed"));
    QTest::keyClick(search, Qt::Key_Return);
    saveShot(&dialog, QStringLiteral("serialterm-screen-search"));
    child<QPushButton>(&dialog, "openCloseButton")->click();
}

ShotRegistrar screen("serialterm", &shootScreen);

// The screen and the line view on a desktop with a dark palette: the
// board's colours, the cursor, a selection and a found word must all show.
void shootDarkScreen()
{
    const auto pty = linkedPty("ttyUSB4", "dark terminal shots");
    if (!pty)
        return;
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    {
        const QString port = scratchDirectory() + QStringLiteral("/ttyUSB4");
        SerialPortDialog dialog;
        dialog.resize(836, 501);
        child<QComboBox>(&dialog, "portBox")->setEditText(port);
        child<QPushButton>(&dialog, "openCloseButton")->click();
        auto *recvEdit = child<QPlainTextEdit>(&dialog, "recvEdit");
        pty->write(QByteArray(colourBootLog, sizeof colourBootLog - 1));
        waitUntil([&] { return recvEdit->toPlainText().contains(QLatin1String("login:")); });
        saveShot(&dialog, QStringLiteral("serialterm-dark-lines"));
        child<QCheckBox>(&dialog, "terminalModeCheckBox")->setChecked(true);
        auto *view = child<ScreenView>(&dialog, "screenView");
        pty->write(QByteArray(shellSession, sizeof shellSession - 1));
        waitUntil([&] { return view->screen()->text().contains(QLatin1String("# Xecho hello world")); });
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        auto *search = child<QLineEdit>(&dialog, "searchEdit");
        QTest::keyClicks(search, QStringLiteral("Journal"));
        QTest::keyClick(search, Qt::Key_Return);
        view->setFocus();
        saveShot(&dialog, QStringLiteral("serialterm-dark-screen"));
        child<QPushButton>(&dialog, "openCloseButton")->click();
    }
    QApplication::setPalette(before);
}

ShotRegistrar darkScreen("serialterm", &shootDarkScreen);

// The simulated board's debug UART after a Quick Boot: its boot log, a
// login, and a line edited in its shell, typed into the screen.
void shootSimulatedUart()
{
    const QString store = scratchDirectory() + QStringLiteral("/uart-board");
    QDir().mkpath(store);
    QFile kern(store + QStringLiteral("/kern"));
    QFile cmdl(store + QStringLiteral("/cmdl"));
    if (!kern.open(QIODevice::WriteOnly) || !cmdl.open(QIODevice::WriteOnly))
        return;
    kern.write(QByteArray(3 << 20, 'k'));
    kern.close();
    cmdl.write("console=ttySAC0,115200 root=/dev/mmcblk0p2 rootwait");
    cmdl.close();
    SimulatedBoard::Config config;
    SimulatedBoard::parseSetting(QStringLiteral("210,uart,reset=60000"), config);
    config.storeDir = store;
    SimulatedBoard board(config);
    const QString port = scratchDirectory() + QStringLiteral("/ttyUSB3");
    if (board.uartPath().isEmpty() || !QFile::link(board.uartPath(), port)) {
        std::fprintf(stderr, "no simulated UART: its shot skipped\n");
        return;
    }
    PolledLink link(&board);
    waitUntil([&] {
        link.poll();
        return link.IsConnected();
    });
    link.Boot();

    SerialPortDialog dialog;
    dialog.resize(836, 501);
    child<QComboBox>(&dialog, "portBox")->setEditText(port);
    child<QPushButton>(&dialog, "openCloseButton")->click();
    child<QCheckBox>(&dialog, "terminalModeCheckBox")->setChecked(true);
    auto *view = child<ScreenView>(&dialog, "screenView");
    waitUntil([&] { return view->screen()->text().contains(QLatin1String("login:")); });
    QTest::keyClicks(view, QStringLiteral("root"));
    QTest::keyClick(view, Qt::Key_Return);
    waitUntil([&] { return view->screen()->text().endsWith(QLatin1String("~#")); });
    QTest::keyClicks(view, QStringLiteral("echo hello world"));
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClicks(view, QStringLiteral("X"));
    waitUntil([&] { return view->screen()->text().contains(QLatin1String("# Xecho hello world")); });
    saveShot(&dialog, QStringLiteral("serialterm-simulated-uart"));
    child<QPushButton>(&dialog, "openCloseButton")->click();
}

ShotRegistrar simulatedUart("serialterm", &shootSimulatedUart);
}
#endif

#ifdef HAVE_PTY
namespace {
// A YMODEM send part-way. A tiny receiver on the master asks for the file
// and acknowledges a fixed number of blocks, then holds back its answer, so
// the bar stands at the same place on every run.
void shootYmodem()
{
    const auto pty = linkedPty("ttyACM0", "YMODEM shot");
    if (!pty)
        return;
    const int master = pty->masterDescriptor();
    const QString port = scratchDirectory() + QStringLiteral("/ttyACM0");
    const QString path = scratchDirectory() + QStringLiteral("/u-image.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s: YMODEM shot skipped\n", qPrintable(path));
        return;
    }
    file.write(QByteArray(200 << 10, 'u'));
    file.close();

    SerialPortDialog dialog;
    dialog.resize(836, 501);
    child<QComboBox>(&dialog, "portBox")->setEditText(port);
    child<QPushButton>(&dialog, "openCloseButton")->click();
    const char prompt[] = "=> receive ymodem\r\nReady for the file ...\r\n";
    (void)!::write(master, prompt, sizeof prompt - 1);
    waitUntil([&] { return child<QPlainTextEdit>(&dialog, "recvEdit")->toPlainText().contains("Ready"); });
    auto *protocol = child<QComboBox>(&dialog, "protocolBox");
    protocol->setCurrentIndex(protocol->findText(QStringLiteral("YMODEM")));
    child<QLineEdit>(&dialog, "sendFileEdit")->setText(QDir::toNativeSeparators(path));
    child<QPushButton>(&dialog, "sendFileBtn")->click();

    // The header, then 80 of the file's 200 blocks, are acknowledged.
    constexpr int acknowledged = 81;
    (void)!::write(master, "C", 1);
    QByteArray got;
    int blocks = 0;
    auto *bar = child<QProgressBar>(&dialog, "sendFileProgressBar");
    waitUntil([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        while (!got.isEmpty() && got.size() >= (got.at(0) == 0x02 ? 1029 : 133)) {
            got.remove(0, got.at(0) == 0x02 ? 1029 : 133);
            if (++blocks <= acknowledged)
                (void)!::write(master,
                               blocks == 1 ? "\x06"
                                             "C"
                                           : "\x06",
                               blocks == 1 ? 2 : 1);
        }
        return blocks > acknowledged && bar->value() == (acknowledged - 1) << 10;
    });
    saveShotNow(&dialog, QStringLiteral("serialterm-ymodem"));
    child<QPushButton>(&dialog, "sendFileBtn")->click();
}

ShotRegistrar ymodem("serialterm", &shootYmodem);
} // namespace
#endif
