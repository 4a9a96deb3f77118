// Closing the main window while a view flashes a slow simulated board: the
// title bar's button and the window manager's close both ask first; no lets
// the flash run to its end, yes stops it and leaves.
#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/tmainwidget.h"
#include "sim/simulatedboard.h"
#include "tests/support/patternbytes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {
const char kQuestion[] = "A flash is running; the board will hold a partial image. Stop and quit?";
const char kStopped[] = "The flash was stopped before its end.";
const char kDone[] = "All operations was completed successfully.";

// Answers every message box with `answer` and keeps what each one said.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer(answer)
    {
        connect(&timer, &QTimer::timeout, this, &BoxAnswerer::answerBoxes);
        timer.start(10);
    }
    QStringList texts;
    QList<Qt::TextFormat> formats;
    QList<QMessageBox::StandardButtons> offered;

private:
    void answerBoxes()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            texts << box->text();
            formats << box->textFormat();
            offered << box->standardButtons();
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->reject();
        }
    }
    QMessageBox::StandardButton answer;
    QTimer timer;
};
}

class TestCloseConfirmation : public QObject
{
    Q_OBJECT
private:
    // About 4000 packets of at least a millisecond each: seconds of flashing.
    static constexpr int kernelSize = 2 * 1024 * 1024;
    static constexpr int packetDelayUs = 500;

    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<QTemporaryDir> images;
    std::unique_ptr<TMainWidget> window;
    QByteArray kernel;

    TConfigView *linuxView() const { return window->burnSystemWidget->linuxView; }
    QString lastLogLine() const
    {
        return linuxView()->logTextEdit->toPlainText().split(QLatin1Char('\n')).constLast();
    }

    void startFlash()
    {
        board->setTransferDelayUs(packetDelayUs);
        linuxView()->oneKeyBurnButton->click();
        QTRY_VERIFY(linuxView()->busy);
        QTRY_VERIFY_WITH_TIMEOUT(board->commandLog().join('\n').contains("CRVS kern"), 10000);
    }

    static void addRows()
    {
        QTest::addColumn<bool>("flashing");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("idle: no question") << false << QMessageBox::NoButton;
        QTest::newRow("flashing, no") << true << QMessageBox::No;
        QTest::newRow("flashing, yes") << true << QMessageBox::Yes;
    }

    // What the user sees after the answer.
    void checkOutcome(bool flashing, QMessageBox::StandardButton answer, const BoxAnswerer &boxes)
    {
        if (!flashing) {
            QVERIFY(boxes.texts.isEmpty());
            return;
        }
        QCOMPARE(boxes.texts, QStringList(kQuestion));
        QCOMPARE(boxes.formats, QList<Qt::TextFormat>({Qt::PlainText}));
        QCOMPARE(boxes.offered, QList<QMessageBox::StandardButtons>({QMessageBox::Yes | QMessageBox::No}));
        if (answer == QMessageBox::No) {
            QTRY_VERIFY_WITH_TIMEOUT(!linuxView()->busy, 60000);
            QCOMPARE(lastLogLine(), QString(kDone));
            QCOMPARE(board->storedFile("kern"), kernel);
            return;
        }
        QVERIFY(!linuxView()->busy);
        QCOMPARE(lastLogLine(), QString(kStopped));
        QVERIFY(!linuxView()->oneKeyBurnButton->isHidden() && linuxView()->cancelButton->isHidden());
        // The link lets the board go with the window, mid-image.
        window.reset();
        QCOMPARE(board->openInterfaces(), 0);
        QVERIFY(board->storedFile("kern").size() < kernelSize);
    }

private slots:
    void init()
    {
        SimulatedBoard::Config config;
        config.resetMs = 0;
        config.busyPolls = 0;
        board = std::make_unique<SimulatedBoard>(config);
        board->unplug();
        setUsbBackend(board.get());

        images = std::make_unique<QTemporaryDir>();
        kernel = patternBytes(kernelSize, 7);
        QFile image(images->filePath("zImage"));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write(kernel) == kernelSize);
        image.close();
        QFile ini(images->filePath("Corvidstone.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("Linux-Kernel = zImage\n") > 0);
        ini.close();

        window = std::make_unique<TMainWidget>();
        window->show();
        imagesDirectory = images->path();
        linuxView()->imagesPathUpdatedSlot();
        board->plug();
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected() && boardLink->cpuTypeValue() != 0, 10000);
    }
    void cleanup()
    {
        window.reset();
        imagesDirectory.clear();
        setUsbBackend(nullptr);
        board.reset();
        images.reset();
    }

    void windowManagerClose_data() { addRows(); }
    void windowManagerClose()
    {
        QFETCH(bool, flashing);
        QFETCH(QMessageBox::StandardButton, answer);
        if (flashing)
            startFlash();
        BoxAnswerer boxes(answer);
        const bool closed = window->close();
        QCOMPARE(closed, answer != QMessageBox::No);
        QCOMPARE(window->isVisible(), !closed);
        if (answer == QMessageBox::No)
            QVERIFY(linuxView()->busy);
        checkOutcome(flashing, answer, boxes);
    }

    // The button quits the program: seen as the end of its event loop.
    void closeButton_data() { addRows(); }
    void closeButton()
    {
        QFETCH(bool, flashing);
        QFETCH(QMessageBox::StandardButton, answer);
        if (flashing)
            startFlash();
        BoxAnswerer boxes(answer);
        const int runEnded = 7;
        const int timedOut = 99;
        QTimer::singleShot(0, window->closeButton, &QAbstractButton::click);
        // Left running, the loop ends when the flash does.
        QTimer idle;
        connect(&idle, &QTimer::timeout, this, [&] {
            if (!boxes.texts.isEmpty() && !linuxView()->busy)
                QCoreApplication::exit(runEnded);
        });
        idle.start(10);
        QTimer::singleShot(60000, this, [&] { QCoreApplication::exit(timedOut); });
        QCOMPARE(QCoreApplication::exec(), answer == QMessageBox::No ? runEnded : 0);
        checkOutcome(flashing, answer, boxes);
    }
};

QTEST_MAIN(TestCloseConfirmation)
#include "tst_closeconfirmation.moc"
