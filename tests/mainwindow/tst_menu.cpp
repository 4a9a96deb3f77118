/*
 * Drives a TMenu with simulated clicks and reads back which entries are disabled, which view names
 * switchView carries and what pixels the entries paint. The menu marks its selected entry by
 * disabling it, so the tests compare the list of disabled buttons wherever they check the
 * selection. Each test builds its own menu, so no selection carries over to the next.
 */
#include "mainwindow/menubutton.h"
#include "mainwindow/tmenu.h"

#include <QSignalSpy>
#include <QTest>

class TestMenu : public QObject
{
    Q_OBJECT
private:
    // Returning a list rather than one button lets a comparison catch both no selection and two at
    // once.
    static QList<MenuButton *> selected(const TMenu &menu)
    {
        QList<MenuButton *> result;
        for (MenuButton *button : menu.allButtons) {
            if (!button->isEnabled())
                result << button;
        }
        return result;
    }
    static QColor colourAt(MenuButton *button, int x, int y)
    {
        return button->grab().toImage().pixelColor(x, y);
    }

private slots:
    void startsWithMyBoardSelected()
    {
        TMenu menu(nullptr);
        // The width set here is the 200 in the geometry check below; the tenth row starts at 9 *
        // 32 = 288.
        menu.resize(200, 581);
        menu.show();
        QCOMPARE(menu.allButtons.size(), 10);
        QCOMPARE(selected(menu), QList<MenuButton *>{menu.myBoardButton});
        // Clicking the entry that is already selected must send nothing, as a disabled button
        // ignores the mouse.
        QSignalSpy spy(&menu, &TMenu::switchView);
        QTest::mouseClick(menu.myBoardButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        // Ten rows of 32 pixels from the top, the full width of the menu.
        QCOMPARE(menu.aboutButton->geometry(), QRect(0, 288, 200, 32));
    }

    void entrySendsItsView_data()
    {
        // The number is an index into allButtons. Index 0 has no row because the first entry
        // starts out selected and could not be clicked.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("status line") << 1 << QStringList{"homeView"};
        QTest::newRow("Android") << 2 << QStringList{"androidView"};
        QTest::newRow("Windows CE") << 3 << QStringList{"winCEView"};
        QTest::newRow("Linux") << 4 << QStringList{"linuxView"};
        QTest::newRow("Ubuntu") << 5 << QStringList{"ubuntuView"};
        QTest::newRow("user bin") << 6 << QStringList{"nonOSViewRun"};
        // This entry sends no view, yet the click must still select it.
        QTest::newRow("Settings") << 7 << QStringList{};
        QTest::newRow("language") << 8 << QStringList{"languageSettingView"};
        QTest::newRow("About") << 9 << QStringList{"aboutView"};
    }
    void entrySendsItsView()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, sent);
        TMenu menu(nullptr);
        menu.resize(200, 581);
        menu.show();
        QSignalSpy spy(&menu, &TMenu::switchView);
        MenuButton *button = menu.allButtons.at(entry);
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList names;
        for (const QList<QVariant> &call : spy)
            names << call.at(0).toString();
        QCOMPARE(names, sent);
        QCOMPARE(selected(menu), QList<MenuButton *>{button});

        // The selected entry cannot be clicked again; entry 1 can.
        QTest::mouseClick(button, Qt::LeftButton);
        // The second click adds nothing, so the count stays at 1, or at 0 for Settings.
        QCOMPARE(spy.count(), sent.size());
        QTest::mouseClick(menu.myBoardButton, Qt::LeftButton);
        QCOMPARE(spy.last().at(0).toString(), QString("homeView"));
        QCOMPARE(selected(menu), QList<MenuButton *>{menu.myBoardButton});
    }

    void statusEntryFollowsTheBoard()
    {
        TMenu menu(nullptr);
        // Selecting the status entry first lets the last check show that neither caption change
        // moves the selection.
        QTest::mouseClick(menu.boardStatusButton, Qt::LeftButton);
        menu.USBConnected(true);
        QCOMPARE(menu.boardStatusButton->caption, QString("Connected"));
        menu.USBConnected(false);
        QCOMPARE(menu.boardStatusButton->caption, QString("Board is not connected"));
        QCOMPARE(selected(menu), QList<MenuButton *>{menu.boardStatusButton});
    }

    void cpuRecognizedKeepsOrRestoresTheSelection()
    {
        TMenu menu(nullptr);
        QSignalSpy spy(&menu, &TMenu::switchView);
        QTest::mouseClick(menu.linuxButton, Qt::LeftButton);
        // Drops the signal sent by the click on Linux, so that the count below covers
        // CpuRecognized() alone.
        spy.clear();
        menu.CpuRecognized();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(selected(menu), QList<MenuButton *>{menu.linuxButton});

        // Enabling the selected entry by hand leaves the menu with no selection. CpuRecognized()
        // must then fall back to the first entry and announce its view, whereas above it left an
        // existing selection alone.
        menu.linuxButton->setEnabled(true);
        menu.CpuRecognized();
        QCOMPARE(selected(menu), QList<MenuButton *>{menu.myBoardButton});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toString(), QString("homeView"));
    }

    void paintsSelectedPressedAndNormalLooks()
    {
        TMenu menu(nullptr);
        menu.resize(200, 581);
        menu.show();
        const QColor selectedBlue(125, 185, 216), normalGrey(233, 236, 238);
        // The point (190, 2) lies near the top right corner of an entry, and the colours must
        // match exactly.
        QCOMPARE(colourAt(menu.myBoardButton, 190, 2), selectedBlue);
        QCOMPARE(colourAt(menu.androidButton, 190, 2), normalGrey);
        // setDown() gives the pressed look without a click, so this entry is painted blue while it
        // is still not the selected one.
        menu.androidButton->setDown(true);
        QCOMPARE(colourAt(menu.androidButton, 190, 2), selectedBlue);
        menu.androidButton->setDown(false);
        QCOMPARE(colourAt(menu.androidButton, 190, 2), normalGrey);
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
