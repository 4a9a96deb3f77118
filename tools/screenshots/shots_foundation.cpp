// Pictures of the foundation: the title buttons of the main window, and an
// overview of the bundle's pictures. The home view is in the main window's
// pictures.
#include "tools/screenshots/shots.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/titlebutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace {

// The title strip of the real main window, normal and with the close button
// held down while minimising is unavailable.
void shootTitleButtons()
{
    TMainWidget window;
    window.move(0, 0);
    window.show();
    QApplication::processEvents();
    const QRect strip(0, 0, window.width(), 29);
    saveShotRegion(&window, strip, QStringLiteral("foundation_titlebuttons_normal"));
    window.closeButton->setDown(true);
    window.miniButton->setEnabled(false);
    saveShotRegion(&window, strip, QStringLiteral("foundation_titlebuttons_pressed"));
}

// Every picture of the bundle on one sheet, each at its own size on the
// side-panel grey, with its name below.
void shootPictures()
{
    const char *const names[] = {
        "icon.png", "close_normal.png", "close_clicked.png", "mini_normal.png", "mini_clicked.png",
        "connected_icon.png", "disconnected_icon.png", "tabnormal_1btn.png", "tabnormal.png",
        "tabselected.png", "tabdownload_icon.png", "serialport_icon.png", "tabtools_icon.png",
        "mote210_icon.png", "android_logo.png", "wince_icon.png", "linux_logo.png",
        "ubuntu_logo.png", "nonos.png", "cardscribe.png", "putty.png",
    };
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor(233, 236, 238));
    sheet.setPalette(palette);
    auto *grid = new QGridLayout(&sheet);
    int index = 0;
    for (const char *name : names) {
        auto *picture = new QLabel;
        picture->setPixmap(QPixmap(QStringLiteral(":/") + QLatin1String(name)));
        picture->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel(QLatin1String(name));
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(picture, (index / 7) * 2, index % 7);
        grid->addWidget(caption, (index / 7) * 2 + 1, index % 7);
        ++index;
    }
    saveShot(&sheet, QStringLiteral("foundation_pictures"));
}

void shootFoundation()
{
    // The font the program sets at start-up.
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("微软雅黑"), 10));
    shootTitleButtons();
    shootPictures();
    QApplication::setFont(before);
}

} // namespace

static ShotRegistrar registrar("foundation", &shootFoundation);
