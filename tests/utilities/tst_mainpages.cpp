// The main window's two pages, its tab bar and the one serial terminal
// window, driven through the tabs as a user would.
#include "about/taboutview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/tabbutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/tmainwidget.h"
#include "tests/support/ptypair.h"
#include "serialterm/hled.h"
#include "serialterm/serialportdialog.h"
#include "utilities/misctoolswidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// The values index `tabs`, so they must follow the order in which findChildren() returns the tab
// buttons.
enum Tab { DownloadTab, SerialPortTab, UtilitiesTab };

// Scans the application's top-level widgets instead of asking the main window, so a second
// terminal would be noticed. Hidden windows count too: a terminal that was closed but not deleted
// is still in the list.
QList<SerialPortDialog *> terminals()
{
    QList<SerialPortDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<SerialPortDialog *>(widget))
            found << dialog;
    }
    return found;
}
}

class TestMainPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so every case starts from a new main
    // window showing its first page.
    void init()
    {
        window = new TMainWidget;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        tabs = window->tabWidget->findChildren<TabButton *>();
        QCOMPARE(tabs.size(), 3);
    }
    void cleanup()
    {
        delete window;
        // The terminal has no parent, so Qt's parent ownership does not delete it. An empty list
        // here shows that it went away with the main window all the same.
        QVERIFY(terminals().isEmpty());
    }

    void pagesShareOneRectangle()
    {
        QCOMPARE(window->burnSystemWidget->geometry(), QRect(5, 73, 890, 621));
        QCOMPARE(window->miscToolsWidget->geometry(), QRect(5, 73, 890, 621));
        QCOMPARE(window->tabWidget->geometry(), QRect(0, 0, 300, 70));
        QCOMPARE(window->pages, (QList<QWidget *>{window->burnSystemWidget, window->miscToolsWidget}));
        QVERIFY(window->burnSystemWidget->isVisible());
        QVERIFY(!window->miscToolsWidget->isVisible());
    }

    void tabsSwitchPages_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("downloadVisible");
        QTest::addColumn<bool>("toolsVisible");
        QTest::newRow("utilities") << QList<int>{UtilitiesTab} << false << true;
        QTest::newRow("and back") << QList<int>{UtilitiesTab, DownloadTab} << true << false;
        // Starts from Utilities because Download is the page shown at first: only so can staying
        // on the current page be told from falling back to the first one.
        QTest::newRow("serial port keeps utilities")
                << QList<int>{UtilitiesTab, SerialPortTab} << false << true;
    }
    void tabsSwitchPages()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, downloadVisible);
        QFETCH(bool, toolsVisible);
        for (int tab : clicks)
            QTest::mouseClick(tabs.at(tab), Qt::LeftButton);
        QCOMPARE(window->burnSystemWidget->isVisible(), downloadVisible);
        QCOMPARE(window->miscToolsWidget->isVisible(), toolsVisible);
    }

    void unknownTagHidesBothPages()
    {
        // Called by name through the meta-object; invokeMethod() returns false if no such method
        // exists. Within one thread the call is direct, so its effect can be checked at once.
        QVERIFY(QMetaObject::invokeMethod(window, "switchTag", Q_ARG(QString, "nowhere")));
        QVERIFY(!window->burnSystemWidget->isVisible());
        QVERIFY(!window->miscToolsWidget->isVisible());
    }

    // The Download page comes back as it was left, with the view that was
    // showing inside it.
    void downloadPageKeepsItsView()
    {
        BurnSystemWidget *page = window->burnSystemWidget;
        QVERIFY(QMetaObject::invokeMethod(page, "switchView", Q_ARG(QString, "aboutView")));
        TAboutView *about = page->aboutView;
        QVERIFY(about->isVisible());
        QTest::mouseClick(tabs.at(UtilitiesTab), Qt::LeftButton);
        // Hiding the page makes its child report itself invisible without being hidden explicitly,
        // which is why it reappears along with the page.
        QVERIFY(!about->isVisible());
        QTest::mouseClick(tabs.at(DownloadTab), Qt::LeftButton);
        QVERIFY(about->isVisible());
    }

    // One terminal window for the whole run: shown and raised on every
    // request, restored when minimised, its port still open and its text
    // still there after it was closed.
    void oneTerminalWindow()
    {
        PtyPair board;
        if (!board.isOpen())
            QSKIP("no pseudo-terminals here");
        QTest::mouseClick(tabs.at(SerialPortTab), Qt::LeftButton);
        QCOMPARE(terminals().size(), 1);
        SerialPortDialog *terminal = terminals().first();
        QCOMPARE(window->serialDialog, terminal);
        QVERIFY(terminal->isVisible());
        QVERIFY(!terminal->parent());
        // Activation is up to the window system and arrives through the event loop, so it has to
        // be waited for.
        QTRY_VERIFY(terminal->isActiveWindow());
        auto *portBox = terminal->findChild<QComboBox *>("portBox");
        // Typing the path into the box avoids depending on which ports its list offers.
        portBox->lineEdit()->setText(board.slavePath);
        QTest::mouseClick(terminal->findChild<QWidget *>("openCloseButton"), Qt::LeftButton);
        auto *led = terminal->findChild<HLed *>("led");
        QVERIFY(led->isLit());
        auto *recvEdit = terminal->findChild<QPlainTextEdit *>("recvEdit");

        terminal->close();
        // Sent while the terminal is closed: the text can only turn up below if the port stayed
        // open.
        board.write("U-Boot 2026\r\n");
        QTest::mouseClick(tabs.at(SerialPortTab), Qt::LeftButton);
        // Comparing pointers proves that the same window came back, not a new one in its place.
        QCOMPARE(terminals(), QList<SerialPortDialog *>{terminal});
        QVERIFY(terminal->isVisible());
        QVERIFY(led->isLit());
        QTRY_VERIFY(recvEdit->toPlainText().contains("U-Boot 2026"));

        terminal->showMinimized();
        QTRY_VERIFY(terminal->isMinimized());
        // Takes the focus away from the terminal first, so that its being active afterwards is the
        // work of the click.
        window->activateWindow();
        QTRY_VERIFY(!terminal->isActiveWindow());
        QTest::mouseClick(tabs.at(SerialPortTab), Qt::LeftButton);
        QTRY_VERIFY(!terminal->isMinimized());
        QTRY_VERIFY(terminal->isActiveWindow());
        QCOMPARE(terminals().size(), 1);
        QVERIFY(recvEdit->toPlainText().contains("U-Boot 2026"));
    }

private:
    TMainWidget *window = nullptr;
    // Owned by the window and dangling once cleanup() has deleted it; init() fills the list again.
    QList<TabButton *> tabs;
};

QTEST_MAIN(TestMainPages)
#include "tst_mainpages.moc"
