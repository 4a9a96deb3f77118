// The window with several boards on a simulated bus: the list of boards and
// their states, the selection that decides which board a view flashes, and
// boards that come and go while a run goes on. Through the real window.

#include "boardlink/boardlink.h"
#include "boardlink/boardset.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/boardlistview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "settings/appsettings.h"
#include "sim/simulatedbus.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/patternbytes.h"

#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {
// "210;4412,denied" as TESSALINK_SIMULATED_BOARD has it, quick to answer.
std::vector<SimulatedBoard::Config> busOf(const QString &setting)
{
    std::vector<SimulatedBoard::Config> configs;
    if (!SimulatedBus::parseSetting(setting, configs))
        qFatal("bad setting %s", qPrintable(setting));
    for (SimulatedBoard::Config &config : configs) {
        config.resetMs = 0;
        config.busyPolls = 0;
    }
    return configs;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}
// One port where first one board sits and then, once swapped, another: a
// board taken away and another one plugged into the same socket.
class SwappedPort : public UsbBackend
{
public:
    SwappedPort(SimulatedBoard &first, SimulatedBoard &second) : first(first), second(second), now(&first) {}
    void swap()
    {
        first.unplug();
        now = &second;
    }
    std::vector<std::string> enumerateInterfaces() override { return now.load()->enumerateInterfaces(); }
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        return now.load()->describe(name, device, interface);
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override
    {
        return now.load()->open(name, why);
    }

private:
    SimulatedBoard &first;
    SimulatedBoard &second;
    std::atomic<SimulatedBoard *> now;
};
} // namespace

class TestBoardListWindow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedBus> bus;
    std::unique_ptr<TMainWidget> window;
    QByteArray kernel;

    BurnSystemWidget *page() const { return window->burnSystemWidget; }
    BoardListView *list() const { return window->boardList; }
    QString statusLine() const { return window->statusText->text(); }

    void startWindow(const QString &setting, int delayUs = 0)
    {
        auto configs = busOf(setting);
        for (SimulatedBoard::Config &config : configs)
            config.delayUs = delayUs;
        bus = std::make_unique<SimulatedBus>(configs);
        setUsbBackend(bus.get());
        window = std::make_unique<TMainWidget>();
        window->show();
    }
    // Every board of the bus that can be held is, and listed.
    void waitForBoards(int present)
    {
        QTRY_VERIFY_WITH_TIMEOUT(window->boards->presentCount() == present, 10000);
        for (BoardLink *link : window->boards->links()) {
            if (window->boards->presence(link) == BoardSet::Connecting)
                QTRY_VERIFY_WITH_TIMEOUT(window->boards->isReady(link), 10000);
        }
    }
    BoardLink *linkOn(const QString &port) const
    {
        for (BoardLink *link : window->boards->links()) {
            if (BoardSet::portOf(link) == port)
                return link;
        }
        return nullptr;
    }
    void pick(const QString &port)
    {
        const int row = int(list()->listedLinks().indexOf(linkOn(port)));
        QVERIFY(row >= 0);
        const QRect place = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, place.center());
        QTRY_COMPARE_WITH_TIMEOUT(window->followedLink(), linkOn(port), 2000);
    }
    void flashLinux()
    {
        QTest::mouseClick(page()->menu->linuxButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page()->linuxView->isVisible(), 5000);
        QTest::mouseClick(page()->linuxView->oneKeyBurnButton, Qt::LeftButton);
    }
    QString log() const { return page()->linuxView->logTextEdit->toPlainText(); }

private slots:
    void init()
    {
        kernel = patternBytes(512 * 1024, 7);
        writeFile(applicationDirectory() + "images/zImage", kernel);
        // The ramdisk only a 4412 takes: offered while one is selected.
        writeFile(applicationDirectory() + "images/ramdisk.img", patternBytes(4096, 3));
        writeFile(applicationDirectory() + "images/Corvidstone.ini",
                  "Linux-Kernel = zImage\nLinux-RamDisk = ramdisk.img\n");
    }
    void cleanup()
    {
        window.reset();
        setUsbBackend(nullptr);
        bus.reset();
        imagesDirectory.clear();
        QDir(applicationDirectory() + "images").removeRecursively();
    }

    // One board: no list, and the status line as it always was; two or
    // more: a row per board, in bus order, saying what the board is.
    void listShowsEveryBoard_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one board") << "210" << QStringList{};
        QTest::newRow("two boards") << "210;4412,emmc=16G"
                                    << QStringList{"usb:1-1 · 210\nhigh speed · ready",
                                                   "usb:1-2 · 4412 · 16G\nhigh speed · ready"};
        QTest::newRow("three boards, one slow")
            << "210;4412,emmc=16G;2440,usb=full"
            << QStringList{"usb:1-1 · 210\nhigh speed · ready", "usb:1-2 · 4412 · 16G\nhigh speed · ready",
                           "usb:1-3 · 2440\nfull speed · ready"};
    }
    void listShowsEveryBoard()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, rows);
        startWindow(setting);
        waitForBoards(std::max(1, int(rows.size())));
        QTRY_COMPARE_WITH_TIMEOUT(list()->isVisible(), !rows.isEmpty(), 5000);
        QStringList shown;
        for (BoardLink *link : list()->listedLinks())
            shown << list()->rowText(link);
        if (rows.isEmpty()) {
            QVERIFY2(statusLine().startsWith("Board connected"), qPrintable(statusLine()));
            return;
        }
        QCOMPARE(shown.join("|"), rows.join("|"));
        // The first board held is the one worked with (whichever answered
        // first), its row is selected, and the line says whose it is.
        BoardLink *followed = window->followedLink();
        QCOMPARE(list()->currentRow(), int(list()->listedLinks().indexOf(followed)));
        QVERIFY2(statusLine().startsWith(BoardSet::portOf(followed) + ": Board connected"),
                 qPrintable(statusLine()));
    }

    // What the list says of a board that cannot be worked with.
    void listShowsWhyABoardIsNotReady_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("state");
        QTest::newRow("denied") << "4412,denied"
                                << "denied";
        QTest::newRow("held by another program") << "4412,held"
                                                 << "in use";
        QTest::newRow("silent") << "4412,silent"
                                << "not answering";
    }
    void listShowsWhyABoardIsNotReady()
    {
        QFETCH(QString, second);
        QFETCH(QString, state);
        startWindow("210;" + second);
        QTRY_VERIFY_WITH_TIMEOUT(linkOn("usb:1-2") && list()->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list()->stateText(linkOn("usb:1-2")), state, 10000);
        QCOMPARE(list()->stateText(linkOn("usb:1-1")), QString("ready"));
        QCOMPARE(window->followedLink(), linkOn("usb:1-1"));
    }

    // Picking a board makes the views, the menu and Quick Boot act on it:
    // only that board is flashed, the others' stores stay empty.
    void pickedBoardIsTheOnlyOneFlashed_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("picked");
        QTest::newRow("first of two") << "210;210" << 0;
        QTest::newRow("second of two") << "210;210" << 1;
        QTest::newRow("third of three") << "210;4412;210" << 2;
    }
    void pickedBoardIsTheOnlyOneFlashed()
    {
        QFETCH(QString, setting);
        QFETCH(int, picked);
        startWindow(setting);
        const int count = int(setting.count(';')) + 1;
        waitForBoards(count);
        pick(SimulatedBus::portOf(picked));
        QVERIFY2(statusLine().startsWith(SimulatedBus::portOf(picked) + ": Board connected"),
                 qPrintable(statusLine()));
        MessageBoxCatcher catcher;
        flashLinux();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("All operations was completed successfully."), 30000);
        QCOMPARE(catcher.seen, QStringList());
        for (int i = 0; i < count; ++i) {
            if (i == picked)
                QVERIFY(bus->board(i).storedFile("kern") == kernel);
            else
                QVERIFY(bus->board(i).storedFile("kern").isEmpty());
        }
        QCOMPARE(list()->stateText(linkOn(SimulatedBus::portOf(picked))), QString("done"));

        // Quick Boot boots the picked board too.
        QTest::mouseClick(page()->quickBootButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(bus->board(picked).commandLog().join("\n").contains("CRVS boot"), 5000);
        for (int i = 0; i < count; ++i) {
            if (i != picked)
                QVERIFY(!bus->board(i).commandLog().join("\n").contains("CRVS boot"));
        }
    }

    // While a run goes on the list shows its progress and the selection
    // stays; a board that arrives meanwhile is listed, announced and waits;
    // one that leaves again goes from the list.
    void boardArrivingDuringARunWaits()
    {
        // Slow enough for board 2 to be found well before board 1 is done, on a
        // loaded machine too.
        startWindow("210;4412", 4000);
        bus->board(1).unplug();
        waitForBoards(1);
        QVERIFY(!list()->isVisible());
        MessageBoxCatcher catcher;
        flashLinux();
        BoardLink *first = linkOn("usb:1-1");
        QTRY_VERIFY_WITH_TIMEOUT(bus->board(0).commandLog().join("\n").contains("CRVS kern"), 5000);
        bus->board(1).plug();
        QTRY_VERIFY_WITH_TIMEOUT(linkOn("usb:1-2") && window->boards->isReady(linkOn("usb:1-2")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(list()->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(list()->stateText(first).startsWith("flashing "), 5000);
        QVERIFY2(statusLine().startsWith("A new board on usb:1-2, waiting to be picked"),
                 qPrintable(statusLine()));
        QVERIFY(log().contains("A new board on usb:1-2"));
        QCOMPARE(window->followedLink(), first);
        // Picked during the run, it is not taken.
        const int row = int(list()->listedLinks().indexOf(linkOn("usb:1-2")));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(row)).center());
        QCOMPARE(window->followedLink(), first);
        QCOMPARE(list()->currentRow(), 0);

        bus->board(1).unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!list()->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("All operations was completed successfully."), 60000);
        QVERIFY(bus->board(0).storedFile("kern") == kernel);
        QVERIFY(bus->board(1).storedFile("kern").isEmpty());
        QCOMPARE(catcher.seen, QStringList());
    }

    // "All boards" runs the view's selection on every ready board at once:
    // each gets the kernel byte for byte, or fails (or is refused) alone,
    // with its own lines tagged with its port and a summary line each.
    void allBoardsFlashesEveryBoard_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("outcomes"); // per board: done, failed or refused
        QTest::newRow("two boards") << "210;4412,emmc=16G" << QStringList{"done", "done"};
        QTest::newRow("three boards") << "210;4412;6410" << QStringList{"done", "done", "done"};
        QTest::newRow("one of three lost mid-run")
            << "210;210,lose=kern;210" << QStringList{"done", "failed", "done"};
        QTest::newRow("one of three refused") << "4412;210;4412" << QStringList{"done", "refused", "done"};
    }
    void allBoardsFlashesEveryBoard()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, outcomes);
        startWindow(setting, 50);
        waitForBoards(int(outcomes.size()));
        // The selected board decides which entries are offered.
        pick("usb:1-1");
        QTest::mouseClick(page()->menu->linuxButton, Qt::LeftButton);
        QCheckBox *all = page()->linuxView->allBoardsCheckBox;
        QTRY_VERIFY_WITH_TIMEOUT(all->isVisible(), 5000);
        all->setChecked(true);
        MessageBoxCatcher catcher;
        QTest::mouseClick(page()->linuxView->oneKeyBurnButton, Qt::LeftButton);
        const int done = int(outcomes.count("done"));
        const QString end = QStringLiteral("%1 of %2 boards done.").arg(done).arg(outcomes.size());
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(end), qPrintable(log()), 60000);
        QCOMPARE(catcher.seen, QStringList());
        for (int i = 0; i < outcomes.size(); ++i) {
            const QString port = SimulatedBus::portOf(i);
            const QString outcome = outcomes.at(i);
            SimulatedBoard &board = bus->board(i);
            QVERIFY2(log().contains("[" + port + "] " + outcome), qPrintable(port + " " + outcome));
            if (outcome == "done") {
                QVERIFY(board.storedFile("kern") == kernel);
                QVERIFY(log().contains("[" + port + "] All operations was completed successfully."));
                QCOMPARE(list()->stateText(linkOn(port)), QString("done"));
            } else if (outcome == "failed") {
                QVERIFY(board.storedFile("kern").size() < kernel.size());
                QTRY_COMPARE_WITH_TIMEOUT(list()->stateText(linkOn(port)), QString("failed"), 5000);
            } else {
                // Nothing at all was sent to a refused board.
                QVERIFY(!board.commandLog().join("\n").contains("CRVS"));
                QVERIFY(log().contains("[" + port + "] refused: The board's CPU (210) cannot take"));
            }
        }
        // The view is idle again, and the choice is kept for the next run.
        QVERIFY(page()->linuxView->oneKeyBurnButton->isVisible());
        QVERIFY(all->isChecked());
    }

    // With one board there is nothing to choose.
    void allBoardsIsOfferedOnlyWithSeveral()
    {
        startWindow("210;4412");
        waitForBoards(2);
        QTest::mouseClick(page()->menu->linuxButton, Qt::LeftButton);
        QCheckBox *all = page()->linuxView->allBoardsCheckBox;
        QTRY_VERIFY_WITH_TIMEOUT(all->isVisible(), 5000);
        all->setChecked(true);
        bus->board(1).unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!all->isVisible(), 5000);
        QVERIFY(!all->isChecked());
    }

    // A retry after board 1 was lost (and has not come back) asks which
    // board to flash: board 2 is flashed only when the user picks it.
    void retryAfterALostBoardAsksWhichBoard_data()
    {
        QTest::addColumn<bool>("pickOther");
        QTest::newRow("board 2 picked") << true;
        QTest::newRow("none picked") << false;
    }
    void retryAfterALostBoardAsksWhichBoard()
    {
        QFETCH(bool, pickOther);
        startWindow("210,lose=kern;210");
        waitForBoards(2);
        pick("usb:1-1");
        BoardLink *first = linkOn("usb:1-1");
        MessageBoxCatcher catcher;
        flashLinux();
        QTRY_COMPARE_WITH_TIMEOUT(list()->stateText(first), QString("failed"), 20000);
        bus->board(0).unplug();
        QTRY_VERIFY_WITH_TIMEOUT(page()->linuxView->oneKeyBurnButton->isVisible(), 5000);

        QStringList offered;
        QString asked;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = page()->linuxView->findChild<QInputDialog *>("whichBoardDialog");
            if (!dialog || !dialog->isVisible())
                return;
            asked = dialog->labelText();
            offered = dialog->comboBoxItems();
            if (pickOther) {
                dialog->setTextValue(offered.value(0));
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        answer.start();
        QTest::mouseClick(page()->linuxView->oneKeyBurnButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 5000);
        QCOMPARE(asked, QString("The board on usb:1-1 was lost and has not come back. "
                                "Which board is to be flashed?"));
        QCOMPARE(offered, QStringList{"usb:1-2 (210)"});
        if (pickOther) {
            QTRY_VERIFY_WITH_TIMEOUT(bus->board(1).storedFile("kern") == kernel, 30000);
            QCOMPARE(window->followedLink(), linkOn("usb:1-2"));
        } else {
            QTest::qWait(300);
            QVERIFY(!page()->linuxView->busy);
            QVERIFY(!bus->board(1).commandLog().join("\n").contains("CRVS"));
            QCOMPARE(window->followedLink(), first);
        }
        QVERIFY(bus->board(0).storedFile("kern").size() < kernel.size());
    }

    // Another board in the socket of one that left is announced as a new
    // board, with its port and what it says of itself, and the views tell of
    // it: it is never taken for the one that left under the same words.
    void otherBoardOnTheSamePortIsAnnounced()
    {
        SimulatedBoard::Config one;
        one.resetMs = 0;
        one.busyPolls = 0;
        SimulatedBoard::Config other = one;
        other.cpuCode = "4412";
        other.serialNumber = "OTHER";
        SimulatedBoard first(one);
        SimulatedBoard second(other);
        SwappedPort port(first, second);
        setUsbBackend(&port);
        window = std::make_unique<TMainWidget>();
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->followedLink()->IsConnected(), 10000);
        BoardLink *link = window->followedLink();
        QCOMPARE(link->cpuTypeValue(), 1);
        port.swap();
        QTRY_VERIFY2_WITH_TIMEOUT(
            statusLine().startsWith("A new board on usb:1-1: "),
            qPrintable(statusLine() + " / " + QString::number(link->cpuTypeValue()) + " / " + link->hwInfo()),
            10000);
        QVERIFY2(statusLine().contains("4412"), qPrintable(statusLine()));
        QCOMPARE(window->followedLink(), link);
        QVERIFY(page()->linuxView->logTextEdit->toPlainText().contains("A new board on usb:1-1: "));
        window.reset();
        setUsbBackend(nullptr);
    }

    // Board 1 lost mid-run is never replaced by board 2: the window keeps
    // to the lost board, says so, and board 2 stays untouched.
    void lostBoardIsNotReplacedByAnother()
    {
        startWindow("210,lose=kern;210", 0);
        waitForBoards(2);
        pick("usb:1-1");
        BoardLink *first = linkOn("usb:1-1");
        MessageBoxCatcher catcher;
        flashLinux();
        QTRY_VERIFY_WITH_TIMEOUT(list()->stateText(first) == "failed", 20000);
        QCOMPARE(window->followedLink(), first);
        QVERIFY(bus->board(1).storedFile("kern").isEmpty());
        QVERIFY(!bus->board(1).commandLog().join("\n").contains("CRVS"));
        QCOMPARE(list()->stateText(linkOn("usb:1-2")), QString("ready"));
    }
};

QTEST_MAIN(TestBoardListWindow)
#include "tst_boardlistwindow.moc"
