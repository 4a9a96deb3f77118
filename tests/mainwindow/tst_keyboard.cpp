// The main window and the serial terminal with the keyboard: where the focus
// starts, the order Tab goes in, the ring on the button that has the focus,
// the keys of the main actions, and Escape in the terminal.
#include "boardlink/usbbackendselect.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "serialterm/serialportdialog.h"
#include "sim/simulatedboard.h"
#include "utilities/misctoolswidget.h"
#include "widgets/focusring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {
// What a user hears of the focused widget: its text, or its name.
QString focusName()
{
    QWidget *widget = QApplication::focusWidget();
    if (!widget)
        return QStringLiteral("<none>");
    QString text = widget->accessibleName();
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && text.isEmpty())
        text = button->text();
    if (text.isEmpty())
        text = widget->objectName();
    return QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()), text.trimmed());
}

QAbstractButton *tabNamed(TMainWidget &window, const QString &name)
{
    for (QAbstractButton *tab : window.tabWidget->findChildren<QAbstractButton *>()) {
        if (tab->accessibleName() == name)
            return tab;
    }
    return nullptr;
}
}

class TestKeyboard : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<TMainWidget> window;

    // The window on the Linux view with a board, active.
    bool openLinuxView()
    {
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        if (!QTest::qWaitFor([this] { return !window->hwInfo.isEmpty(); }, 10000))
            return false;
        window->burnSystemWidget->menu->linuxButton->click();
        return window->burnSystemWidget->linuxView->isVisible();
    }

private slots:
    void init()
    {
        board = std::make_unique<SimulatedBoard>(SimulatedBoard::Config());
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
    }
    void cleanup()
    {
        window.reset();
        setUsbBackend(nullptr);
        board.reset();
    }

    // Never on Close, where Space would quit: on the home view's page.
    void focusStartsOnTheView()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(QApplication::focusWidget(), window->burnSystemWidget->homeView->webView);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(window->isVisible());
    }

    // The side menu, Quick Boot, the view from top to bottom down to its
    // action button, the tabs and the title buttons, and round again. The
    // selected entry and tab, and entries the board cannot take, are passed.
    void tabGoesThroughThePageInOrder()
    {
        QVERIFY(openLinuxView());
        window->burnSystemWidget->menu->myBoardButton->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 60; ++i) {
            order << focusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == window->burnSystemWidget->menu->myBoardButton)
                break;
        }
        const QStringList expected = {"MenuButton My development board",
                                      "MenuButton Connected",
                                      "MenuButton Android",
                                      "MenuButton Windows CE",
                                      "MenuButton Ubuntu",
                                      "MenuButton User bin (No OS)",
                                      "MenuButton Settings",
                                      "MenuButton English / 中文",
                                      "MenuButton About",
                                      "QPushButton Quick Boot",
                                      "QCheckBox Low format flash",
                                      "QCheckBox Skip cali",
                                      "QCheckBox Enable HDMI, Resolution:",
                                      "QComboBox HDMI resolution",
                                      "QPushButton Location \"images\" path",
                                      "QPushButton Select all",
                                      "QPushButton Invert Selection",
                                      "QCheckBox Linux BootLoader:",
                                      "QLineEdit Linux BootLoader: path",
                                      "QPushButton Browse for Linux BootLoader",
                                      "QCheckBox Linux Kernel:",
                                      "QLineEdit Linux Kernel: path",
                                      "QPushButton Browse for Linux Kernel",
                                      "QCheckBox Kernel CommandLine:",
                                      "QLineEdit Kernel CommandLine",
                                      "QCheckBox Linux RootFs:",
                                      "QLineEdit Linux RootFs: path",
                                      "QPushButton Browse for Linux RootFs",
                                      "QPushButton Clear",
                                      "QTextEdit Log",
                                      "QPushButton Start flashing",
                                      "TabButton Serial Port",
                                      "TabButton Utilities",
                                      "TitleButton Minimise",
                                      "TitleButton Close"};
        QCOMPARE(order, expected);
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("TitleButton Close"));
    }

    // After the keyboard moved the focus, the button that has it shows a
    // ring of its own; once the mouse moves it, none. A mouse user never
    // sees one.
    void theFocusedButtonShowsARing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("side-menu entry") << "menu";
        QTest::newRow("painted tab") << "tab";
        QTest::newRow("title button") << "title";
        QTest::newRow("style sheet button") << "quick boot";
    }
    void theFocusedButtonShowsARing()
    {
        QFETCH(QString, which);
        QVERIFY(openLinuxView());
        auto *ring = window->findChild<FocusRing *>();
        QVERIFY(ring);
        // Clicked with the mouse only, nothing shows.
        QTest::mouseClick(window->burnSystemWidget->menu->aboutButton, Qt::LeftButton);
        QCOMPARE(ring->markedWidget(), nullptr);
        window->burnSystemWidget->menu->linuxButton->click();
        QWidget *target =
            which == "menu"    ? static_cast<QWidget *>(window->burnSystemWidget->menu->aboutButton)
            : which == "tab"   ? static_cast<QWidget *>(tabNamed(*window, "Utilities"))
            : which == "title" ? static_cast<QWidget *>(window->miniButton)
                               : static_cast<QWidget *>(window->burnSystemWidget->quickBootButton);
        const QImage before = target->grab().toImage();
        // Reached with Tab from the widget before it in the chain.
        QWidget *previous = target->previousInFocusChain();
        while (!previous->isVisibleTo(window.get()) || !previous->isEnabled()
               || !(previous->focusPolicy() & Qt::TabFocus))
            previous = previous->previousInFocusChain();
        previous->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(previous, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(ring->markedWidget(), target);
        const QImage marked = target->grab().toImage();
        QVERIFY(marked != before);
        QCOMPARE(marked.pixelColor(1, target->height() / 2), FocusRing::colour());
        QTest::mouseClick(window->burnSystemWidget->linuxView->selectAllButton, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->burnSystemWidget->linuxView->selectAllButton);
        QCOMPARE(ring->markedWidget(), nullptr);
        QCOMPARE(target->grab().toImage(), before);
    }

    // Each main action answers its key; the key of a hidden view's button
    // does nothing.
    void mainActionsHaveKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("button");
        QTest::newRow("start flashing") << QKeySequence("Alt+S") << "Start flashing";
        QTest::newRow("images path") << QKeySequence("Alt+L") << "Location \"images\" path";
        QTest::newRow("quick boot") << QKeySequence("Alt+Q") << "Quick Boot";
        QTest::newRow("download tab") << QKeySequence("Alt+D") << "Download";
        QTest::newRow("serial port tab") << QKeySequence("Alt+T") << "Serial Port";
        QTest::newRow("utilities tab") << QKeySequence("Alt+U") << "Utilities";
    }
    void mainActionsHaveKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, button);
        QVERIFY(openLinuxView());
        // The Download tab is selected, so it takes its key once another is.
        tabNamed(*window, "Utilities")->click();
        tabNamed(*window, "Download")->click();
        tabNamed(*window, "Utilities")->click();
        if (button != QLatin1String("Download"))
            tabNamed(*window, "Download")->click();
        QList<QAbstractButton *> matching;
        for (QAbstractButton *candidate : window->findChildren<QAbstractButton *>()) {
            if (candidate->text() == button || candidate->accessibleName() == button)
                matching << candidate;
        }
        QVERIFY(!matching.isEmpty());
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAbstractButton *candidate : matching) {
            // Only the press is of interest here, not what it starts.
            QObject::disconnect(candidate, &QAbstractButton::clicked, nullptr, nullptr);
            spies.push_back(std::make_unique<QSignalSpy>(candidate, &QAbstractButton::clicked));
        }
        QTest::keyClick(window.get(), keys[0].key(), keys[0].keyboardModifiers());
        int pressed = 0;
        for (int i = 0; i < matching.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(spies[i]->count(), matching[i]->isVisibleTo(window.get()) ? 1 : 0,
                                      2000);
            pressed += spies[i]->count();
        }
        QCOMPARE(pressed, 1);
    }

    // In the send box, a text field or the receive box, Escape does not
    // close the terminal; on a check box it does, as in any dialog.
    void escapeInTheTerminal_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("closes");
        QTest::newRow("send box") << "sendEdit" << false;
        QTest::newRow("receive box") << "recvEdit" << false;
        QTest::newRow("file path") << "sendFileEdit" << false;
        QTest::newRow("port box") << "portBox" << false;
        QTest::newRow("speed box") << "baudRateBox" << false;
        QTest::newRow("lines kept") << "scrollbackBox" << false;
        QTest::newRow("a check box") << "displayHEXCheckBox" << true;
    }
    void escapeInTheTerminal()
    {
        QFETCH(QString, focused);
        QFETCH(bool, closes);
        SerialPortDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *widget = dialog.findChild<QWidget *>(focused);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dialog.isVisible(), !closes);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
