#include "mainwindow/tmenu.h"

#include "boardlink/boardlink.h"
#include "mainwindow/menubutton.h"
#include "widgets/artwork.h"

#include <QPainter>

#include <algorithm>

TMenu::TMenu(QWidget *parent) : QWidget(parent)
{
    myBoardButton = addEntry(tr("My development board"), QStringLiteral(":/mote210_icon.png"), 0, false);
    boardStatusButton = addEntry(tr("Board is not connected"), QString(), 1, true);
    androidButton = addEntry(tr("Android"), QStringLiteral(":/android_logo.png"), 0, false);
    winCEButton = addEntry(tr("Windows CE"), QStringLiteral(":/wince_icon.png"), 0, false);
    linuxButton = addEntry(tr("Linux"), QStringLiteral(":/linux_logo.png"), 0, false);
    ubuntuButton = addEntry(tr("Ubuntu"), QStringLiteral(":/ubuntu_logo.png"), 0, false);
    nonOSButton = addEntry(tr("User bin (No OS)"), QStringLiteral(":/nonos.png"), 0, false);
    settingsButton = addEntry(tr("Settings"), QString(), 1, true);
    // The language entry reads the same in both languages on purpose.
    languageButton = addEntry(QStringLiteral("English / 中文"), QString(), 1, false);
    aboutButton = addEntry(tr("About"), QString(), 1, false);

    // This is both the order on screen and the index into viewNames in btnClicked, so an entry
    // added or moved here must be matched there.
    allButtons << myBoardButton << boardStatusButton << androidButton << winCEButton
               << linuxButton << ubuntuButton << nonOSButton << settingsButton
               << languageButton << aboutButton;
    for (MenuButton *button : std::as_const(allButtons))
        connect(button, &QAbstractButton::clicked, this, &TMenu::btnClicked);
    updateVisibleButtons();
    // Marks the home entry as selected without emitting switchView.
    myBoardButton->setEnabled(false);
}

MenuButton *TMenu::addEntry(const QString &text, const QString &icon, int indent, bool dimmed)
{
    auto *button = new MenuButton(text, this);
    if (!icon.isEmpty())
        button->iconPixmap = artworkPixmap(icon);
    button->indent = indent;
    button->dimmed = dimmed;
    button->update();
    return button;
}

void TMenu::btnClicked()
{
    // The local name hides QObject::sender, so the call has to be qualified.
    auto *sender = qobject_cast<MenuButton *>(QObject::sender());
    for (MenuButton *button : std::as_const(visibleButtons))
        button->setEnabled(button != sender);

    // Indexed like allButtons: Linux is at 4 and gives "linuxView". The first two entries share
    // the home view; the null at 7 belongs to the settings entry, which takes the selection but
    // requests no view.
    static const char *const viewNames[] = {
        "homeView", "homeView", "androidView", "winCEView", "linuxView",
        "ubuntuView", "nonOSViewRun", nullptr, "languageSettingView", "aboutView"};
    const int index = allButtons.indexOf(sender);
    if (index >= 0 && viewNames[index])
        emit switchView(QString::fromLatin1(viewNames[index]));
}

void TMenu::followLink(BoardLink *to)
{
    if (link)
        link->disconnect(this);
    link = to;
    if (link)
        connectBoardLinkSignals(link, this);
}

void TMenu::USBConnected(bool connected)
{
    boardStatusButton->setCaption(connected ? tr("Connected") : tr("Board is not connected"));
}

void TMenu::USBReportLog(int, QString) {}
void TMenu::USBSendFinished(bool) {}
void TMenu::USBSendMaxSize(int) {}
void TMenu::USBSendCurrentPos(int) {}
void TMenu::USBNewDeviceAttached(QString) {}

void TMenu::CpuRecognized()
{
    updateVisibleButtons();
    // Disabled means selected, so if no visible entry is disabled the menu falls back to the home
    // entry.
    const bool anySelected = std::any_of(visibleButtons.cbegin(), visibleButtons.cend(),
                                         [](MenuButton *b) { return !b->isEnabled(); });
    if (!anySelected) {
        myBoardButton->setEnabled(false);
        emit switchView(QStringLiteral("homeView"));
    }
    layoutButtons();
}

void TMenu::updateVisibleButtons()
{
    visibleButtons = allButtons;
    for (MenuButton *button : std::as_const(allButtons))
        button->setVisible(visibleButtons.contains(button));
}

void TMenu::layoutButtons()
{
    // Rows are 32 high, so ten entries fill y = 0 to 319.
    for (int i = 0; i < visibleButtons.size(); ++i)
        visibleButtons.at(i)->setGeometry(0, 32 * i, width(), 32);
}

void TMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(233, 236, 238));
}

void TMenu::resizeEvent(QResizeEvent *)
{
    layoutButtons();
}
