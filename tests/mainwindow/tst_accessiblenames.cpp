// What a screen reader hears of the controls that show no text of their own,
// or only a symbol: their names, the selected tab and side-menu entry as
// selected (not as unavailable), and the terminal's lamp by the port's state.
#include "boardlink/usbbackendselect.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "serialterm/hled.h"
#include "serialterm/serialportdialog.h"
#include "sim/simulatedboard.h"
#include "tests/support/ptypair.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include <functional>

namespace {
QString nameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

QAbstractButton *tabNamed(TMainWidget *window, const QString &name)
{
    for (QAbstractButton *tab : window->tabWidget->findChildren<QAbstractButton *>()) {
        if (tab->accessibleName() == name)
            return tab;
    }
    return nullptr;
}

using Finder = std::function<QWidget *(TMainWidget *)>;
}
Q_DECLARE_METATYPE(Finder)

class TestAccessibleNames : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<TMainWidget> window;

private slots:
    void initTestCase()
    {
        board = std::make_unique<SimulatedBoard>(SimulatedBoard::Config());
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!window->hwInfo.isEmpty(), 10000);
        window->burnSystemWidget->menu->linuxButton->click();
    }
    void cleanupTestCase()
    {
        window.reset();
        setUsbBackend(nullptr);
        board.reset();
    }

    void mainWindowNames_data()
    {
        QTest::addColumn<Finder>("find");
        QTest::addColumn<QString>("name");
        auto lin = [](TMainWidget *w) { return w->burnSystemWidget->linuxView; };
        QTest::newRow("path field") << Finder([lin](TMainWidget *w) -> QWidget * {
            return lin(w)->fileEditFor("Linux Kernel: ");
        }) << "Linux Kernel: path";
        QTest::newRow("browse button") << Finder([lin](TMainWidget *w) -> QWidget * {
            return lin(w)->browerButtonFor("Linux Kernel: ");
        }) << "Browse for Linux Kernel";
        QTest::newRow("another view's path field") << Finder([](TMainWidget *w) -> QWidget * {
            return w->burnSystemWidget->androidView->fileEditFor("Android RootFs/System Image: ");
        }) << "Android RootFs/System Image: path";
        QTest::newRow("command line") << Finder([lin](TMainWidget *w) -> QWidget * {
            return lin(w)->fileEditFor("Kernel CommandLine: ");
        }) << "Kernel CommandLine";
        QTest::newRow("entry check box, by its text") << Finder([lin](TMainWidget *w) -> QWidget * {
            return lin(w)->fileCheckBoxFor("Linux Kernel: ");
        }) << "Linux Kernel: ";
        QTest::newRow("HDMI resolution")
            << Finder([lin](TMainWidget *w) -> QWidget * { return lin(w)->hdmiComboBox; })
            << "HDMI resolution";
        QTest::newRow("RAM address") << Finder([](TMainWidget *w) -> QWidget * {
            return w->burnSystemWidget->nonOSViewRun->ramAddressEdit;
        }) << "RAM address of the user bin";
        QTest::newRow("log") << Finder([lin](TMainWidget *w) -> QWidget * { return lin(w)->logTextEdit; })
                             << "Log";
        QTest::newRow("progress") << Finder([lin](TMainWidget *w) -> QWidget * {
            return lin(w)->progressBar;
        }) << "Progress";
        QTest::newRow("home page") << Finder([](TMainWidget *w) -> QWidget * {
            return w->burnSystemWidget->homeView->webView;
        }) << "Home page";
        QTest::newRow("close") << Finder([](TMainWidget *w) -> QWidget * { return w->closeButton; })
                               << "Close";
        QTest::newRow("minimise") << Finder([](TMainWidget *w) -> QWidget * { return w->miniButton; })
                                  << "Minimise";
        QTest::newRow("side-menu entry")
            << Finder([](TMainWidget *w) -> QWidget * { return w->burnSystemWidget->menu->ubuntuButton; })
            << "Ubuntu";
        QTest::newRow("tab") << Finder([](TMainWidget *w) -> QWidget * { return tabNamed(w, "Serial Port"); })
                             << "Serial Port";
    }
    void mainWindowNames()
    {
        QFETCH(Finder, find);
        QFETCH(QString, name);
        QWidget *widget = find(window.get());
        QVERIFY(widget);
        QCOMPARE(nameOf(widget), name);
    }

    // The selected ones are selected, the others selectable; none of them
    // is unavailable.
    void selectionIsExposed_data()
    {
        QTest::addColumn<Finder>("find");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected tab")
            << Finder([](TMainWidget *w) -> QWidget * { return tabNamed(w, "Download"); })
            << int(QAccessible::PageTab) << true;
        QTest::newRow("other tab") << Finder(
            [](TMainWidget *w) -> QWidget * { return tabNamed(w, "Utilities"); })
                                   << int(QAccessible::PageTab) << false;
        QTest::newRow("selected entry")
            << Finder([](TMainWidget *w) -> QWidget * { return w->burnSystemWidget->menu->linuxButton; })
            << int(QAccessible::ListItem) << true;
        QTest::newRow("other entry") << Finder(
            [](TMainWidget *w) -> QWidget * { return w->burnSystemWidget->menu->androidButton; })
                                     << int(QAccessible::ListItem) << false;
    }
    void selectionIsExposed()
    {
        QFETCH(Finder, find);
        QFETCH(int, role);
        QFETCH(bool, selected);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(find(window.get()));
        QVERIFY(face);
        QCOMPARE(int(face->role()), role);
        QVERIFY(face->state().selectable);
        QCOMPARE(bool(face->state().selected), selected);
        QVERIFY(!face->state().disabled);
    }

    void terminalNames_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::newRow("port") << "portBox"
                              << "Port";
        QTest::newRow("speed") << "baudRateBox"
                               << "Speed(Baud)";
        QTest::newRow("data bits") << "dataBitsBox"
                                   << "Data bits";
        QTest::newRow("parity") << "parityBox"
                                << "Parity";
        QTest::newRow("stop bits") << "stopBitsBox"
                                   << "Stop bits";
        QTest::newRow("receive box") << "recvEdit"
                                     << "Received data";
        QTest::newRow("send box") << "sendEdit"
                                  << "Text to send";
        QTest::newRow("file to send") << "sendFileEdit"
                                      << "File to send";
        QTest::newRow("browse for it") << "sendFileBrowerBtn"
                                       << "Browse for the file to send";
        QTest::newRow("auto send interval") << "autoSendComboBox"
                                            << "Auto send interval in ms";
        QTest::newRow("auto send type") << "autoSendTypeComboBox"
                                        << "Auto send type";
        QTest::newRow("encoding") << "encodingBox"
                                  << "Encoding of received text";
        QTest::newRow("enter") << "enterKeyBox"
                               << "What Enter sends";
        QTest::newRow("lines kept") << "scrollbackBox"
                                    << "Lines kept";
        QTest::newRow("protocol") << "protocolBox"
                                  << "Protocol for sending files";
        QTest::newRow("log kind") << "logModeBox"
                                  << "Kind of log";
        QTest::newRow("lamp") << "led"
                              << "Port closed";
    }
    void terminalNames()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        SerialPortDialog dialog;
        QWidget *widget = dialog.findChild<QWidget *>(objectName);
        QVERIFY(widget);
        QCOMPARE(nameOf(widget), name);
    }

    // The lamp says what the port does, as it opens and closes.
    void lampFollowsThePort()
    {
        PtyPair pty;
        if (!pty.isOpen())
            QSKIP("no pseudo-terminal");
        SerialPortDialog dialog;
        dialog.show();
        auto *lamp = dialog.findChild<HLed *>(QStringLiteral("led"));
        auto *port = dialog.findChild<QComboBox *>(QStringLiteral("portBox"));
        auto *open = dialog.findChild<QPushButton *>(QStringLiteral("openCloseButton"));
        QVERIFY(lamp && port && open);
        port->setEditText(pty.slavePath);
        open->click();
        QVERIFY(lamp->isLit());
        QCOMPARE(nameOf(lamp), QStringLiteral("Port open"));
        open->click();
        QCOMPARE(nameOf(lamp), QStringLiteral("Port closed"));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
