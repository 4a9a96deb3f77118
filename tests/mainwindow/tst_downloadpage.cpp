#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "settings/appsettings.h"
#include "sim/simulatedboard.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/patternbytes.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class TestDownloadPage : public QObject
{
    Q_OBJECT
private:
    // Declared before the window, so that even implicit destruction takes the window down first,
    // while the board it talks to still exists.
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<TMainWidget> window;
    // Not owned: it points into the window and dangles once that is reset, so a test that rebuilds
    // the window must fetch it again.
    BurnSystemWidget *page = nullptr;

    // Returns the views in the order of page->views. A widget counts as visible only while its
    // window is shown too, hence the show() after each construction.
    QList<QWidget *> visibleViews() const
    {
        QList<QWidget *> shown;
        for (QWidget *view : std::as_const(page->views)) {
            if (view->isVisible())
                shown << view;
        }
        return shown;
    }
    QList<TConfigView *> configViews() const
    {
        return {page->androidView, page->linuxView, page->ubuntuView,
                page->winCEView, page->nonOSViewRun, page->nonOSViewInstall};
    }
    // Whether the user can reach the view's selection and action buttons.
    static bool controlsEnabled(TConfigView *view)
    {
        // A view may lack the one-key button; its run button is then the action to test.
        QPushButton *action = view->oneKeyBurnButton ? view->oneKeyBurnButton : view->runButton;
        return view->selectAllButton->isEnabled() && action->isEnabled();
    }
    void connectBoard()
    {
        board->plug();
        // A time-out here fails the test but returns only from this helper; the caller's next
        // statements still run.
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected(), 5000);
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        // Creates the missing parent folders first, since opening a file for writing does not. The
        // file is closed on return, so a window built afterwards reads complete data.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    void init()
    {
        board = std::make_unique<SimulatedBoard>();
        // Unplugged before the window exists, so every test starts without a connection.
        board->unplug();
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
    }
    void cleanup()
    {
        // The window goes first because it may still be using the board, and the backend pointer
        // is cleared before the board it refers to is deleted. The directory setting and the
        // images folder outlive a test, so both are wiped for the next one.
        window.reset();
        setUsbBackend(nullptr);
        board.reset();
        imagesDirectory.clear();
        QDir(applicationDirectory() + "images").removeRecursively();
    }

    void startsOnTheHomeView()
    {
        QCOMPARE(page->views.size(), 9);
        QCOMPARE(visibleViews(), QList<QWidget *>{page->homeView});
        QCOMPARE(page->menu->geometry(), QRect(0, 0, 200, 581));
        QCOMPARE(page->quickBootButton->geometry(), QRect(10, 586, 180, 30));
        for (QWidget *view : std::as_const(page->views))
            QCOMPARE(view->geometry(), QRect(201, 0, 686, 621));
        // The Quick Boot button ends at x = 189 and the menu at y = 580, so the pixel at (195,
        // 600) lies outside both and shows the page's own background.
        QCOMPARE(page->grab().toImage().pixelColor(195, 600), QColor(233, 236, 238));
    }

    void menuEntryShowsItsView_data()
    {
        // Entries by their place in the menu, views by their place in the page.
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("withBoard");
        QTest::addColumn<int>("view");
        // About and language open without a board, whereas the system view asked for in the
        // "Linux, no board" row leaves the home view, index 0, in place.
        QTest::newRow("About, no board") << 9 << false << 8;
        QTest::newRow("language, no board") << 8 << false << 7;
        QTest::newRow("About, board") << 9 << true << 8;
        QTest::newRow("Android, board") << 2 << true << 1;
        QTest::newRow("Windows CE, board") << 3 << true << 4;
        QTest::newRow("Ubuntu, board") << 5 << true << 3;
        QTest::newRow("user bin, board") << 6 << true << 5;
        QTest::newRow("Linux, no board") << 4 << false << 0;
        QTest::newRow("status line, board") << 1 << true << 0;
    }
    void menuEntryShowsItsView()
    {
        QFETCH(int, entry);
        QFETCH(bool, withBoard);
        QFETCH(int, view);
        if (withBoard)
            connectBoard();
        QTest::mouseClick(page->menu->allButtons.at(entry), Qt::LeftButton);
        QCOMPARE(visibleViews(), QList<QWidget *>{page->views.at(view)});
    }

    void settingsEntryKeepsTheView()
    {
        connectBoard();
        // Leaves the home view first; otherwise a settings entry that jumped to home would go
        // unnoticed.
        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        QTest::mouseClick(page->menu->settingsButton, Qt::LeftButton);
        QCOMPARE(visibleViews(), QList<QWidget *>{page->linuxView});
    }

    void systemViewAppearsWhenTheBoardConnects()
    {
        QTest::mouseClick(page->menu->androidButton, Qt::LeftButton);
        QCOMPARE(visibleViews(), QList<QWidget *>{page->homeView});
        // The choice is remembered although home stays on screen, and it is this name that takes
        // effect once the board connects.
        QCOMPARE(page->currentViewName(), QString("androidView"));
        board->plug();
        QTRY_COMPARE_WITH_TIMEOUT(visibleViews(), QList<QWidget *>{page->androidView}, 5000);
        QCOMPARE(page->menu->boardStatusButton->caption, QString("Connected"));

        // A disconnect leaves the view where it is.
        board->unplug();
        // Waiting for the caption proves the disconnect has been handled; checking the view
        // straight after unplug() would pass before anything had happened.
        QTRY_COMPARE_WITH_TIMEOUT(page->menu->boardStatusButton->caption,
                                  QString("Board is not connected"), 5000);
        QCOMPARE(visibleViews(), QList<QWidget *>{page->androidView});
    }

    void unknownViewNameLeavesTheStackEmpty()
    {
        connectBoard();
        // The call is made by name and runs at once in this thread, so the result can be checked
        // on the next line. QVERIFY only tells that the slot was found and invoked.
        QVERIFY(QMetaObject::invokeMethod(page, "switchView", Q_ARG(QString, "nowhere")));
        QCOMPARE(visibleViews(), QList<QWidget *>{});
    }

    void runningViewLocksTheOthers()
    {
        // Must equal the view type of linuxView: the page spares the view of this kind when it
        // locks the rest.
        const int linuxKind = 1;
        // Emits the view's signal by name, as a starting run would; false locks and true unlocks.
        QVERIFY(QMetaObject::invokeMethod(page->linuxView, "needEnableControler",
                                          Q_ARG(bool, false), Q_ARG(int, linuxKind)));
        QVERIFY(!page->quickBootButton->isEnabled());
        for (TConfigView *view : configViews())
            QCOMPARE(controlsEnabled(view), view == page->linuxView);
        // The menu stays usable during a run.
        QVERIFY(page->menu->aboutButton->isEnabled());

        QVERIFY(QMetaObject::invokeMethod(page->linuxView, "needEnableControler",
                                          Q_ARG(bool, true), Q_ARG(int, linuxKind)));
        QVERIFY(page->quickBootButton->isEnabled());
        for (TConfigView *view : configViews())
            QVERIFY(controlsEnabled(view));
    }

    void flashingLocksUntilItEnds()
    {
        // Two megabytes, together with the transfer delay set below, keep the run going long
        // enough for the locked state to be observed.
        QByteArray kernel(2 * 1024 * 1024, 'k');
        writeFile(applicationDirectory() + "images/zImage", kernel);
        writeFile(applicationDirectory() + "images/Corvidstone.ini", "Linux-Kernel = zImage\n");
        // init() built its window before these files existed, so a new one is needed to start with
        // them. The old one is reset first because make_unique would otherwise construct the
        // second while the first is still alive.
        window.reset();
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
        board->setTransferDelayUs(200);
        connectBoard();

        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        QPushButton *start = page->linuxView->oneKeyBurnButton;
        QCOMPARE(start->text(), QString("Start flashing"));
        // Must exist before the click, so that a message box raised by the run is caught.
        MessageBoxCatcher catcher;
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->quickBootButton->isEnabled(), 2000);
        for (TConfigView *view : configViews()) {
            if (view != page->linuxView)
                QVERIFY(!controlsEnabled(view));
        }
        QVERIFY(page->linuxView->cancelButton->isVisible());
        // Quick Boot cannot break into the transfer.
        QTest::mouseClick(page->quickBootButton, Qt::LeftButton);
        QTextEdit *log = page->linuxView->logTextEdit;
        QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains("All operations was completed successfully."),
                                 60000);
        QCOMPARE(catcher.seen, QStringList());
        QVERIFY(page->quickBootButton->isEnabled());
        for (TConfigView *view : configViews())
            QVERIFY(controlsEnabled(view));
        QVERIFY(board->storedFile("kern") == kernel);
        // Joining the log turns this into a substring search, so a boot command with any argument
        // would be found. Its absence shows that the click during the run had no effect.
        QVERIFY(!board->commandLog().join("\n").contains("CRVS boot"));
    }

    // Closing the window in the middle of a transfer stops it within a
    // packet or so and lets go of the board.
    void closingMidTransferReleasesTheBoard()
    {
        QByteArray kernel(8 * 1024 * 1024, 'k');
        writeFile(applicationDirectory() + "images/zImage", kernel);
        writeFile(applicationDirectory() + "images/Corvidstone.ini", "Linux-Kernel = zImage\n");
        window.reset();
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
        board->setTransferDelayUs(200);
        connectBoard();

        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        MessageBoxCatcher catcher;
        QTest::mouseClick(page->linuxView->oneKeyBurnButton, Qt::LeftButton);
        // The size is announced in hexadecimal: 8 * 1024 * 1024 = 8388608 = 0x800000.
        QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().contains("CRVS kern 800000"), 5000);
        const int started = board->exchangeCount();
        // A hundred further exchanges put the close well inside the data, past the announcement.
        QTRY_VERIFY_WITH_TIMEOUT(board->exchangeCount() > started + 100, 5000);
        QCOMPARE(board->openInterfaces(), 1);

        QElapsedTimer clock;
        clock.start();
        window.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(board->openInterfaces(), 0);
        // The count must stand still while events are processed for 100 ms, which shows that
        // nothing goes on talking to the board after the window is gone.
        const int exchanges = board->exchangeCount();
        QTest::qWait(100);
        QCOMPARE(board->exchangeCount(), exchanges);
        // A complete file would mean the transfer had ended before the close, and the test would
        // have shown nothing.
        QVERIFY(board->storedFile("kern").size() < kernel.size());
        QCOMPARE(catcher.seen, QStringList());
    }

    // A low format is answered only when the board has erased its flash,
    // which may take minutes: closing the window meanwhile ends the wait
    // within one driver transfer and lets go of the board.
    void closingDuringALowFormatReleasesTheBoard()
    {
        writeFile(applicationDirectory() + "images/zImage", QByteArray(4096, 'k'));
        writeFile(applicationDirectory() + "images/Corvidstone.ini", "Linux-Kernel = zImage\n");
        window.reset();
        // Assigning the new board deletes the old one, so the window and the backend pointer have
        // to let go of it beforehand.
        setUsbBackend(nullptr);
        SimulatedBoard::Config config;
        // Ten minutes, far beyond the limits below, so the wait can only end early because of the
        // close.
        config.lowFormatMs = 10 * 60 * 1000;
        board = std::make_unique<SimulatedBoard>(config);
        board->setTimeoutSitOutMs(-1);   // every read waits its whole time-out, as on a board
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
        // This board is never unplugged, so the new window finds it without connectBoard().
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected(), 5000);

        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        page->linuxView->lowFormatCheckBox->setChecked(true);
        MessageBoxCatcher catcher;
        QTest::mouseClick(page->linuxView->oneKeyBurnButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().join("\n").contains("CRVS "), 5000);
        QTest::qWait(300);   // the link is now inside the reply's wait
        QCOMPARE(board->openInterfaces(), 1);

        QElapsedTimer clock;
        clock.start();
        window.reset();
        // One driver transfer for a 512-byte reply waits at most 4.6 s.
        QVERIFY2(clock.elapsed() < qint64(BoardLink::stopWaitMs), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(board->openInterfaces(), 0);
        // The kernel must not have been stored, since the format before it was never answered.
        QVERIFY(board->storedFile("kern").isEmpty());
        QCOMPARE(catcher.seen, QStringList());
    }

    // Cancel while the sums are read, while the board erases its flash and
    // mid-transfer: the view is idle at once and says what was cut, and
    // without a replug the next run sends every byte and Quick Boot boots.
    void cancelAtEachStage_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("lastLines");
        const QString advice = QStringLiteral("To abort the current operation, restart the board.");
        QTest::newRow("sum check") << "sum check"
                                   << QStringList{"Cancelled before the first step: nothing was sent."};
        QTest::newRow("low format")
            << "low format"
            << QStringList{"Cancelled during step 1 of 3, \"LowFormat\": the board holds a partial image.",
                           advice};
        QTest::newRow("mid-transfer")
            << "mid-transfer"
            << QStringList{"Cancelled during step 1 of 2, \"Linux Kernel\": the board holds a partial image.",
                           advice};
    }
    void cancelAtEachStage()
    {
        QFETCH(QString, stage);
        QFETCH(QStringList, lastLines);
        const QString dir = applicationDirectory() + "images/";
        const QByteArray kernel = patternBytes(4 << 20, 1);
        const QByteArray rootFs = patternBytes(300000, 2);
        writeFile(dir + "zImage", kernel);
        writeFile(dir + "rootfs.img", rootFs);
        writeFile(dir + "Corvidstone.ini", "Linux-Kernel = zImage\nLinux-RootFs-InstallImage = rootfs.img\n");
        if (stage == "sum check") {
            // Sparse, with a sum file: seconds to read, no disk space.
            QVERIFY(QFile::resize(dir + "rootfs.img", qint64(3) << 30));
            writeFile(dir + "rootfs.img.sha256", QByteArray(64, 'a'));
        }
        window.reset();
        setUsbBackend(nullptr);
        SimulatedBoard::Config config;
        config.lowFormatMs = stage == "low format" ? 2000 : 0;
        config.delayUs = 200;
        board = std::make_unique<SimulatedBoard>(config);
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected(), 5000);
        TConfigView *view = page->linuxView;
        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        view->lowFormatCheckBox->setChecked(stage == "low format");
        MessageBoxCatcher catcher;

        QTest::mouseClick(view->oneKeyBurnButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->cancelButton->isVisible(), 2000);
        QCOMPARE(view->cancelButton->text(), QStringLiteral("Cancel"));
        if (stage == "sum check") {
            QTRY_COMPARE_WITH_TIMEOUT(view->progressLabel->text(),
                                      QStringLiteral("Checking the images' SHA-256 ..."), 5000);
        } else if (stage == "low format") {
            QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().contains("CRVS lfmt "), 5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().contains("CRVS kern 400000"), 5000);
            const int started = board->exchangeCount();
            QTRY_VERIFY_WITH_TIMEOUT(board->exchangeCount() > started + 100, 5000);
        }
        QTest::mouseClick(view->cancelButton, Qt::LeftButton);
        QVERIFY(!view->busy && !view->cancelButton->isVisible() && view->oneKeyBurnButton->isVisible());
        QVERIFY(page->quickBootButton->isEnabled());
        const QStringList lines = view->logTextEdit->toPlainText().split('\n');
        QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
        QTest::qWait(300);
        if (stage == "sum check") {
            QVERIFY(board->commandLog().filter("CRVS").isEmpty());
        } else if (stage == "mid-transfer") {
            const qsizetype taken = board->storedFile("kern").size();
            QVERIFY(taken > 0 && taken < kernel.size());
        }
        // Nothing the link still said of the cancelled step came after.
        QCOMPARE(view->logTextEdit->toPlainText().split('\n').constLast(), lastLines.constLast());

        // At once, without a replug: waits for the board to end the cut step.
        view->lowFormatCheckBox->setChecked(false);
        if (stage == "sum check") {
            QVERIFY(QFile::resize(dir + "rootfs.img", 0));
            writeFile(dir + "rootfs.img", rootFs);
            writeFile(dir + "rootfs.img.sha256",
                      QCryptographicHash::hash(rootFs, QCryptographicHash::Sha256).toHex()
                          + "  rootfs.img\n");
        }
        board->setTransferDelayUs(0);
        QTest::mouseClick(view->oneKeyBurnButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            view->logTextEdit->toPlainText().endsWith("All operations was completed successfully."), 30000);
        QCOMPARE(board->storedFile("kern"), kernel);
        QCOMPARE(board->storedFile("fsig"), rootFs);
        const QStringList after = view->logTextEdit->toPlainText().split('\n');
        QCOMPARE(after.at(lines.size()),
                 QStringLiteral("-----------------------------------------------------------"));
        QCOMPARE(catcher.seen, QStringList());

        QTRY_VERIFY_WITH_TIMEOUT(page->quickBootButton->isEnabled(), 2000);
        QTest::mouseClick(page->quickBootButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().contains("CRVS boot "), 2000);
    }

    void quickBootBootsTheBoard()
    {
        connectBoard();
        QTest::mouseClick(page->quickBootButton, Qt::LeftButton);
        // Here a whole log entry has to match, including the space after "boot" that precedes an
        // empty argument.
        QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().contains("CRVS boot "), 2000);
    }

    void imagesDirectoryReloadsEveryView()
    {
        QTemporaryDir images;
        writeFile(images.filePath("Corvidstone.ini"),
                  "Android-Kernel = a.img\nLinux-Kernel = l.img\nUbuntu-Kernel = u.img\n"
                  "WindowsCE6-InstallImage = nk.bin\n");
        imagesDirectory = images.path();
        // This text must be replaced, which shows that the reload also reaches the view that sent
        // the signal and overrides what was typed.
        page->linuxView->fileEditFor("Linux Kernel: ")->setText("typed by the user");
        QVERIFY(QMetaObject::invokeMethod(page->linuxView, "imagesPathUpdated"));
        QVERIFY(page->androidView->fileEditFor("Android Kernel: ")->text().endsWith("a.img"));
        QVERIFY(page->linuxView->fileEditFor("Linux Kernel: ")->text().endsWith("l.img"));
        QVERIFY(page->ubuntuView->fileEditFor("Ubuntu Kernel: ")->text().endsWith("u.img"));
        QVERIFY(page->winCEView->fileEditFor("WinCE6 InstallImage: ")->text().endsWith("nk.bin"));
    }
};

QTEST_MAIN(TestDownloadPage)
#include "tst_downloadpage.moc"
