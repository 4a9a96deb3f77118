// The serial terminal keeps reading while the program flashes a board: a
// pseudo-terminal is fed from a thread of its own during a low format that
// the simulated board takes seconds over, and the receive box must show
// every byte, with the writer never held up for long by a full buffer.
#include "tests/support/ptypair.h"
#include "terminaldriver.h"

#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "sim/simulatedboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const int kLowFormatMs = 5000;
// Well over what the kernel buffers for a pseudo-terminal, so a reader that
// stops reading holds the writer up.
const int kLines = 256;
const int kLineLength = 1024;   // with its line feed; the box keeps 800 lines of up to 2000
const int kChunk = 4096;
const int kChunkIntervalMs = 15;   // about 270 KB/s: a second or so in all
// A writer held up this long means nobody read the terminal meanwhile.
const int kLongestHoldUpMs = 1500;

QByteArray streamedText()
{
    QByteArray text;
    for (int line = 0; line < kLines; ++line) {
        QByteArray row = QByteArray::number(line).rightJustified(6, '0') + ' ';
        while (row.size() < kLineLength - 1)
            row += char('a' + (row.size() + line) % 26);
        text += row + '\n';
    }
    return text;
}

// Plays the board on the pseudo-terminal's master: once the low format has
// reached the board, writes the text in paced chunks and notes how long it
// was held up at most, and when it was done.
struct Writer {
    Writer(int master, const SimulatedBoard &board, const QByteArray &text)
        : master(master), board(board), text(text) {}

    void run()
    {
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
        while (!board.commandLog().contains(QStringLiteral("CRVS lfmt "))) {
            if (Clock::now() > giveUp || stop)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const Clock::time_point formatSeen = Clock::now();
        sawLowFormat = true;
        for (qsizetype at = 0; at < text.size() && !stop; at += kChunk) {
            const Clock::time_point start = Clock::now();
            if (!writeWhole(text.constData() + at, std::min<qsizetype>(kChunk, text.size() - at), giveUp))
                return;
            const auto heldUp = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            longestHoldUpMs = std::max<qint64>(longestHoldUpMs, heldUp.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(kChunkIntervalMs));
        }
        doneAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - formatSeen).count();
        wroteAll = true;
    }

    bool writeWhole(const char *data, qsizetype length, Clock::time_point giveUp)
    {
        while (length > 0) {
            const ssize_t n = ::write(master, data, size_t(length));
            if (n > 0) {
                data += n;
                length -= n;
            } else if (n < 0 && errno == EAGAIN) {
                if (Clock::now() > giveUp || stop)
                    return false;
                pollfd wait{master, POLLOUT, 0};
                ::poll(&wait, 1, 10);
            } else {
                return false;
            }
        }
        return true;
    }

    const int master;
    const SimulatedBoard &board;
    const QByteArray text;
    std::atomic<bool> stop{false};
    std::atomic<bool> sawLowFormat{false};
    std::atomic<bool> wroteAll{false};
    std::atomic<qint64> longestHoldUpMs{0};
    std::atomic<qint64> doneAfterMs{0};
};

SimulatedBoard::Config slowFormatBoard()
{
    SimulatedBoard::Config config;
    config.cpuCode = QStringLiteral("210");
    config.busyPolls = 0;
    config.lowFormatMs = kLowFormatMs;
    return config;
}

} // namespace

class TestReceiveWhileFlashing : public QObject
{
    Q_OBJECT
private slots:
    void terminalReadsThroughALowFormat()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        TerminalDriver terminal;
        QVERIFY(terminal.open(pty.slavePath));

        QTemporaryDir images;
        QFile ini(images.filePath(QStringLiteral("Corvidstone.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("LowFormat = Yes\nLinux-Kernel = zImage\n");
        ini.close();
        QFile kernel(images.filePath(QStringLiteral("zImage")));
        QVERIFY(kernel.open(QIODevice::WriteOnly));
        kernel.write(QByteArray(3000, 'k'));
        kernel.close();

        SimulatedBoard board(slowFormatBoard());
        setUsbBackend(&board);
        auto window = std::make_unique<TMainWidget>();
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected() && boardLink->cpuTypeValue() != 0, 10000);
        BurnSystemWidget *page = window->burnSystemWidget;
        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        TConfigView *view = page->linuxView;
        QVERIFY(view->isVisible());
        imagesDirectory = images.path();
        QVERIFY(QMetaObject::invokeMethod(view, "imagesPathUpdated"));
        QVERIFY(view->lowFormatCheckBox->isChecked());

        const QByteArray text = streamedText();
        Writer writer(pty.masterDescriptor(), board, text);
        std::thread feeding([&writer] { writer.run(); });
        QTest::mouseClick(view->oneKeyBurnButton, Qt::LeftButton);
        const bool allShown = QTest::qWaitFor([&] { return terminal.received().size() >= text.size(); }, 30000);
        const bool flashed = QTest::qWaitFor([&] {
            return view->logTextEdit->toPlainText().contains(QStringLiteral("All operations was completed successfully."));
        }, 30000);
        writer.stop = true;
        feeding.join();

        window.reset();
        setUsbBackend(nullptr);
        imagesDirectory.clear();

        qInfo("writer held up at most %lld ms, done %lld ms after the low format began",
              qint64(writer.longestHoldUpMs), qint64(writer.doneAfterMs));
        QVERIFY(writer.sawLowFormat);
        QVERIFY(writer.wroteAll);
        QVERIFY(flashed);
        QVERIFY2(writer.longestHoldUpMs < kLongestHoldUpMs,
                 qPrintable(QStringLiteral("the writer was held up for %1 ms").arg(writer.longestHoldUpMs)));
        // All of it went in while the board was still formatting.
        QVERIFY2(writer.doneAfterMs < kLowFormatMs,
                 qPrintable(QStringLiteral("written %1 ms after the low format began").arg(writer.doneAfterMs)));
        QVERIFY(allShown);
        QCOMPARE(terminal.received(), QString::fromLatin1(text));
        QVERIFY2(terminal.messages.isEmpty(), qPrintable(terminal.messages.join('|')));
    }
};

PTY_TEST_MAIN(TestReceiveWhileFlashing)
#include "tst_receivewhileflashing.moc"
