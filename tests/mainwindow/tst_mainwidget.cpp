#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tabbutton.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/tmainwidget.h"
#include "settings/productinfo.h"
#include "sim/simulatedboard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// Watches a FIFO from another thread and tells whether anybody opened it
// for reading. Such a reader would wait for a writer for ever, so the watch
// lets it go on at once (it reads an empty stream) and the test can fail
// instead of hanging.
class FifoWatch
{
public:
    explicit FifoWatch(const QByteArray &path) : path(path), thread([this] { run(); }) {}
    ~FifoWatch()
    {
        // The flag has to be set before the join, or the loop would not end. Joining is required
        // because destroying a running std::thread terminates the program.
        stop = true;
        thread.join();
    }
    bool opened() const { return readerSeen; }

private:
    void run()
    {
        // Polling is enough here: a reader blocked in open() stays there until a writer arrives,
        // so the next round finds it. With no reader, the non-blocking open fails at once and the
        // thread can still notice the stop flag.
        while (!stop) {
            // Succeeds only while a reader has the FIFO open.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                // Stays set once a reader was seen, so the test can ask at the end.
                readerSeen = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const QByteArray path;
    // Both flags are atomic because the test's thread and the watching thread share them without a
    // lock.
    std::atomic<bool> stop{false};
    std::atomic<bool> readerSeen{false};
    // Must remain the last member. Members are initialised in order of declaration, and the thread
    // starts running at once, so the path and both flags have to be ready before it.
    std::thread thread;
};
#endif
}

class TestMainWidget : public QObject
{
    Q_OBJECT
private:
    template <typename... Args>
    static void call(TMainWidget &window, const char *slot, Args... arguments)
    {
        // Looks the slot up by name, so it also reaches slots that are not public, and it fails if
        // the name or the argument types do not match. The window lives in the calling thread, so
        // the slot has finished when this returns and its effect can be compared right away.
        QVERIFY(QMetaObject::invokeMethod(&window, slot, arguments...));
    }
    static bool shows(QLabel *label, const QPixmap &pixmap)
    {
        // QPixmap has no comparison by content, so both are converted to images and compared pixel
        // by pixel.
        return label->pixmap().toImage() == pixmap.toImage();
    }
    static void sendMouse(QWidget *target, QEvent::Type type, Qt::MouseButton button,
                          QPoint local, QPoint global)
    {
        // The last button argument is the set of buttons still held after the event, which is
        // empty for a release. A move keeps its button in the set, as during a real drag.
        QMouseEvent event(type, local, global, button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        // Delivered synchronously, so the window has already reacted when the caller checks its
        // position.
        QApplication::sendEvent(target, &event);
    }

private slots:
    void init()
    {
        SimulatedBoard::Config config;
        board = std::make_unique<SimulatedBoard>(config);
        // Unplugged before the backend is installed, so a new window starts out with no board to
        // find.
        board->unplug();
        setUsbBackend(board.get());
    }
    void cleanup()
    {
        // The backend holds a plain pointer to the board, so it is cleared first; otherwise it
        // would point to a destroyed object.
        setUsbBackend(nullptr);
        board.reset();
    }

    void isAFramelessFixedWindowOwningTheLink()
    {
        TMainWidget window;
        window.show();
        QVERIFY(window.isWindow());
        // The mask removes the window type bits, leaving the hints. Comparing for equality means
        // that any extra hint fails as well.
        QCOMPARE(window.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
        QCOMPARE(window.size(), QSize(900, 723));
        QCOMPARE(window.minimumSize(), QSize(900, 723));
        QCOMPARE(window.maximumSize(), QSize(900, 723));
        QCOMPARE(window.objectName(), QString("Widget"));
        QCOMPARE(window.windowTitle(),
                 QString("Tessalink (by Corvidstone,%1)").arg(QLatin1String(makerWebAddress)));
        QCOMPARE(window.versionLabel->text(), QString("v1.9a build150526"));
        QVERIFY(boardLink);
        // The link is reached through a global but is a child of the window, so it is deleted
        // along with it.
        QCOMPARE(boardLink->parent(), &window);
        QCOMPARE(window.burnSystemWidget->geometry(), QRect(5, 73, 890, 621));
        QCOMPARE(window.miniButton->geometry(), QRect(832, 2, 32, 25));
        QCOMPARE(window.closeButton->geometry(), QRect(866, 2, 32, 25));
        QCOMPARE(window.statusIcon->geometry(), QRect(1, 701, 12, 12));
        QCOMPARE(window.statusText->geometry(), QRect(14, 693, 744, 29));
        QCOMPARE(window.versionLabel->geometry(), QRect(759, 693, 140, 29));
        QCOMPARE(window.connectedIcon.size(), QSize(12, 12));
        QVERIFY(window.burnSystemWidget->isVisible());
    }

    void minimiseButtonMinimises()
    {
        // The close button's quit is seen end to end by the start-up test,
        // whose program leaves through it.
        TMainWidget window;
        window.show();
        QTest::mouseClick(window.miniButton, Qt::LeftButton);
        QVERIFY(window.isMinimized());
    }

    void statusLineFollowsTheBoard()
    {
        TMainWidget window;
        window.show();
        QCOMPARE(window.statusText->text(),
                 QString("Board is not connected, or Hyperload is not in USB download mode"));
        QVERIFY(shows(window.statusIcon, window.disconnectedIcon));

        board->plug();
        // The greeting runs in another thread, so the text changes some time after plug() returns.
        // Polling keeps the event loop going, which delivers the link's signals to the window.
        QTRY_VERIFY_WITH_TIMEOUT(window.statusText->text().startsWith("Board connected ("), 5000);
        QVERIFY2(window.statusText->text().contains("S5PV210"), qPrintable(window.statusText->text()));
        QVERIFY(shows(window.statusIcon, window.connectedIcon));

        board->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(window.statusText->text(),
                                  QString("Board is not connected, or Hyperload is not in USB download mode"),
                                  5000);
        QVERIFY(window.hwInfo.isEmpty());
        QVERIFY(shows(window.statusIcon, window.disconnectedIcon));
    }

    // The board's exchanges run beside the window: while a slow board is
    // greeted the window's own timers keep their pace, and closing the
    // window in the middle of it ends the exchanges and releases the board.
    void windowKeepsItsPaceWhileTheBoardIsSlow()
    {
        // Every limit below is a multiple of this delay. One transfer made in the window's thread
        // would block its timers for at least 400 ms, well above their 10 ms interval.
        const int transferMs = 400;
        board->setTransferDelayUs(transferMs * 1000);
        auto window = std::make_unique<TMainWidget>();
        window->show();
        QVERIFY(boardLink->linkThread());
        QVERIFY(boardLink->linkThread() != QThread::currentThread());
        board->plug();
        // Measuring starts once the board has been addressed, so the period watched falls within
        // the slow greeting.
        QTRY_VERIFY_WITH_TIMEOUT(board->exchangeCount() >= 1, 5000);

        QElapsedTimer clock, sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, [&] {
            // restart() returns the milliseconds since the previous tick and begins the next
            // measurement, so the largest value is the longest time the event loop stood still.
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        clock.start();
        sinceTick.start();
        tick.start();
        // Watches for 1600 ms, long enough for several transfers of 400 ms each.
        while (clock.elapsed() < 4 * transferMs)
            QTest::qWait(5);
        QVERIFY2(longestGap < transferMs, qPrintable(QString::number(longestGap)));
        // Shows that the exchanges went on during the measurement; a link that had stalled would
        // also leave the timers undisturbed.
        QVERIFY(board->exchangeCount() >= 2);
        QCOMPARE(board->openInterfaces(), 1);

        clock.restart();
        window.reset();
        // Closing may wait for a transfer already under way but has to finish within 1200 ms, less
        // than the time of three transfers.
        QVERIFY2(clock.elapsed() < 3 * transferMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(board->openInterfaces(), 0);
        const int exchanges = board->exchangeCount();
        // Waits the time of two more transfers. An exchange thread that outlived the window would
        // raise the count in that time.
        QTest::qWait(2 * transferMs);
        QCOMPARE(board->exchangeCount(), exchanges);
    }

    void statusLineStates()
    {
        TMainWidget window;
        const QString notConnected("Board is not connected, or Hyperload is not in USB download mode");
        // Information while the link holds no board keeps the not-connected
        // state but is remembered for the next connection.
        call(window, "USBNewDeviceAttached", Q_ARG(QString, "header\nCPU: one\nMAC: two:three"));
        QCOMPARE(window.statusText->text(), notConnected);
        call(window, "USBConnected", Q_ARG(bool, true));
        // The header line is left out, and a value runs from the first colon to the end of its
        // line, so "MAC: two:three" gives "two:three". The values are joined with a slash.
        QCOMPARE(window.statusText->text(), QString("Board connected ( one / two:three )"));

        // The do-nothing slots leave it alone.
        call(window, "USBSendFinished", Q_ARG(bool, false));
        call(window, "USBReportLog", Q_ARG(int, 1), Q_ARG(QString, "failure"));
        call(window, "USBSendMaxSize", Q_ARG(int, 100));
        call(window, "USBSendCurrentPos", Q_ARG(int, 50));
        call(window, "CpuRecognized");
        QCOMPARE(window.statusText->text(), QString("Board connected ( one / two:three )"));

        // A disconnect forgets the information.
        call(window, "USBConnected", Q_ARG(bool, false));
        QCOMPARE(window.statusText->text(), notConnected);
        call(window, "USBConnected", Q_ARG(bool, true));
        // With no information left, the short form appears. The old values would still be here if
        // the disconnect had kept them.
        QCOMPARE(window.statusText->text(), QString("Board connected."));
        QVERIFY(shows(window.statusIcon, window.connectedIcon));
    }

    // The board's text is shown exactly as it was sent: drawn like the same
    // text in a plain-text label, never as markup.
    void statusLineShowsTheBoardTextAsSent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("bold") << "<b>bold</b> text";
        QTest::newRow("link") << "<a href=\"http://example.invalid/\">link</a>";
        // Entities show whether the text is decoded anywhere on its way: a single decoding would
        // already turn the first one into a different string.
        QTest::newRow("entities") << "&amp;lt; &lt;b&gt; &#65;";
        QTest::newRow("picture") << "<img src=\":/icon.png\">";
        QTest::newRow("whole page") << "<html><body><h1>big</h1></body></html>";
        QTest::newRow("lone brackets") << "a < b > c & d";
    }
    void statusLineShowsTheBoardTextAsSent()
    {
        QFETCH(QString, value);
        TMainWidget window;
        window.show();
        call(window, "USBNewDeviceAttached", Q_ARG(QString, "Hyperload H/W info\nLCD: " + value));
        call(window, "USBConnected", Q_ARG(bool, true));
        const QString expected = "Board connected ( " + value + " )";
        QCOMPARE(window.statusText->text(), expected);
        // A child of the window, so that it inherits the same font and palette as the real label.
        // The same geometry gives both the same room for the text.
        QLabel reference(expected, &window);
        reference.setTextFormat(Qt::PlainText);
        reference.setGeometry(window.statusText->geometry());
        // text() returns the source string even when a label renders it as markup, so the
        // comparison above cannot tell the two apart. The drawn pixels can.
        QCOMPARE(window.statusText->grab().toImage(), reference.grab().toImage());
    }

#ifdef Q_OS_UNIX
    // A board that names a FIFO as a picture must not make the window wait
    // on it: the window never opens the FIFO and its event loop keeps running.
    void statusLineStaysResponsiveWithAPictureFromAFifo()
    {
        // Declared first and therefore destroyed last: the directory and the FIFO in it are
        // removed after the window and the watch are gone.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString line = QStringLiteral("<img src=\"%1\">").arg(fifo);
        // init() has already installed a board. The backend lets go of it before the assignment
        // below destroys it.
        setUsbBackend(nullptr);
        SimulatedBoard::Config config;
        config.extraInfoLines << QStringLiteral("LCD: ") + line;
        board = std::make_unique<SimulatedBoard>(config);
        board->unplug();
        setUsbBackend(board.get());

        // Started after the FIFO exists and before the window does, so an open at any moment of
        // the window's life is noticed.
        FifoWatch watch(QFile::encodeName(fifo));
        TMainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        board->plug();
        QTRY_VERIFY_WITH_TIMEOUT(window.statusText->text().contains(line), 5000);
        QVERIFY2(window.statusText->text().startsWith("Board connected ("),
                 qPrintable(window.statusText->text()));
        window.statusText->grab();   // lays the line out and draws it now
        const int before = ticks;
        // More than three further ticks of 10 ms show that the event loop still runs after the
        // line was drawn.
        QTRY_VERIFY(ticks > before + 3);
        QVERIFY2(!watch.opened(), "the status line opened the FIFO the board named");
    }
#endif

    // Every painted button gives screen readers the name of what it shows,
    // in either language and as the board comes and goes.
    void paintedButtonsSayWhatTheyShow_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("connected");
        QTest::addColumn<QString>("notConnected");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("titleButtons");
        QTest::newRow("English") << false << "Connected" << "Board is not connected"
                                 << QStringList{"Download", "Serial Port", "Utilities"}
                                 << QStringList{"Close", "Minimise"};
        QTest::newRow("Chinese") << true << "已连接" << "开发板未连接"
                                 << QStringList{"下载", "串口", "实用工具"}
                                 << QStringList{"关闭", "最小化"};
    }
    void paintedButtonsSayWhatTheyShow()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, connected);
        QFETCH(QString, notConnected);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, titleButtons);
        QTranslator translator;
        if (chinese) {
            // The translation is found through an environment variable. If it cannot be loaded,
            // the Chinese row is skipped and not failed.
            if (!translator.load(qEnvironmentVariable("TESSALINK_BIN_DIR") + QStringLiteral("/language-cn.qm")))
                QSKIP("no compiled translation");
            // Installed before the window is built, so that texts looked up during its
            // construction are translated too.
            QCoreApplication::installTranslator(&translator);
        }
        // Runs on every way out, including a failed comparison, and keeps Chinese texts from
        // leaking into later tests. In the English row nothing was installed, and the removal has
        // no effect. The window is declared later, so it is destroyed before the translator is
        // removed.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        TMainWidget window;
        window.show();
        QStringList tabNames;
        for (TabButton *tab : window.findChildren<TabButton *>())
            tabNames << tab->accessibleName();
        QCOMPARE(tabNames, tabs);
        QCOMPARE(QStringList({window.closeButton->accessibleName(), window.miniButton->accessibleName()}),
                 titleButtons);

        const QList<MenuButton *> entries = window.findChildren<MenuButton *>();
        QCOMPARE(entries.size(), 10);
        // findChildren lists the entries in child order, so the index depends on the order in
        // which the window creates them. Adding or moving an entry changes both this index and the
        // count above.
        MenuButton *status = entries.at(1);
        // Collects every mismatch as a pair of name and caption, so a failure shows which entries
        // are wrong. It reads the captions anew on each call, because the status entry changes its
        // own.
        const auto misnamed = [&entries] {
            QStringList wrong;
            for (MenuButton *entry : entries) {
                if (entry->accessibleName() != entry->caption)
                    wrong << entry->accessibleName() + " / " + entry->caption;
            }
            return wrong;
        };
        QCOMPARE(status->caption, notConnected);
        QCOMPARE(misnamed(), QStringList());
        board->plug();
        QTRY_COMPARE_WITH_TIMEOUT(status->caption, connected, 5000);
        QCOMPARE(misnamed(), QStringList());
        board->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status->caption, notConnected, 5000);
        QCOMPARE(misnamed(), QStringList());
    }

    void dragMovesTheWindow_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("onStatusText");
        QTest::newRow("left on the surface") << Qt::LeftButton << false;
        QTest::newRow("right on the surface") << Qt::RightButton << false;
        QTest::newRow("middle on the surface") << Qt::MiddleButton << false;
        QTest::newRow("left on the status text") << Qt::LeftButton << true;
    }
    void dragMovesTheWindow()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, onStatusText);
        TMainWidget window;
        window.move(100, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        // The offscreen platform does not move windows itself: what follows
        // is the dragging by hand that stands in for it.
        QVERIFY(!window.windowHandle()->startSystemMove());
        QWidget *target = onStatusText ? static_cast<QWidget *>(window.statusText) : &window;
        const QPoint local(20, 10);
        const QPoint global = target->mapToGlobal(local);
        sendMouse(target, QEvent::MouseButtonPress, button, local, global);
        sendMouse(target, QEvent::MouseMove, button, local + QPoint(30, 15), global + QPoint(30, 15));
        QCOMPARE(window.pos(), start + QPoint(30, 15));
        sendMouse(target, QEvent::MouseButtonRelease, button, local, global + QPoint(30, 15));
        // After the release, moving the mouse moves nothing.
        sendMouse(&window, QEvent::MouseMove, Qt::NoButton, local, global + QPoint(90, 90));
        QCOMPARE(window.pos(), start + QPoint(30, 15));
    }

    void buttonsKeepTheirPresses()
    {
        TMainWidget window;
        window.move(100, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        QTest::mousePress(window.miniButton, Qt::LeftButton);
        // A press that also reached the window would start a drag, and a slight movement during a
        // click would shift the window.
        QVERIFY(!window.dragging);
        // Released outside the button, so the press does not count as a click and the window is
        // not minimised before its position is compared.
        QTest::mouseRelease(window.miniButton, Qt::LeftButton, {}, QPoint(-50, -50));
        QCOMPARE(window.pos(), start);
    }

private:
    // Owns the board for one test; the backend and the link use it through the plain pointer given
    // to setUsbBackend().
    std::unique_ptr<SimulatedBoard> board;
};

QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
