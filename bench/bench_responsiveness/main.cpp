// How long the program's window stops answering while it works with a
// board. The real main window runs offscreen against the simulated board,
// driven through its buttons as a user would; a timer in the GUI thread
// ticks every 5 ms, and the longest gap between two ticks is the longest
// stall of the event loop. Each scenario prints its longest stall; the stop
// scenario instead closes the window while the link waits on the board in
// each way a board can make it wait, and prints "stop <longest s>". The last
// line is "stall <worst ms>".

#include "bench/stallmeter.h"
#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kDelayUs = 125;   // one USB 2.0 high-speed micro-frame per bulk transfer

// Answers the dialogs a user would: the directory dialog gets the queued
// answer, message boxes are noted and closed with OK.
class DialogAnswerer
{
public:
    DialogAnswerer()
    {
        // The timer also fires inside the nested event loop of a modal dialog, so a dialog can be
        // answered while the click that opened it is still being handled.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    // Serves one directory dialog and is then cleared; while it is empty, such dialogs are
    // rejected.
    QString nextDirectory;
    QStringList messages;

private:
    void answer()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                messages << box->text();
                // A box without an OK button is rejected, so that it does not stay open and hold
                // up the run.
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(widget)) {
                if (nextDirectory.isEmpty()) {
                    dialog->reject();
                    continue;
                }
                dialog->selectFile(nextDirectory);
                // Qt's own dialog takes its result from the text in this field, so the path is put
                // there as well as selected.
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(nextDirectory);
                nextDirectory.clear();
                // Queued, so the dialog closes after this walk over the top-level widgets has
                // ended, not in the middle of it.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        }
    }
    QTimer timer;
};

// Runs the event loop until `done` or `ms` milliseconds have passed.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // Sleeps until an event comes, and the time limit is looked at only after that. The wait
        // therefore relies on a running timer; while a Bench exists, the 5 ms tick of its
        // StallMeter is one.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Waits with the event loop running, so timers and the program's own polling go on meanwhile.
void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Bytes that differ along the file, so a dropped or repeated packet shows.
bool writePatternFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The generator's state is carried from block to block, so neighbouring blocks do not repeat
    // each other.
    quint32 x = 2654435761u;
    for (qint64 done = 0; done < size; done += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            x = x * 1103515245u + 12345u;
            block[i] = char(x >> 16);
        }
        // Only the last block is cut: for a size of 4096 a full 1 MiB block is generated and its
        // first 4096 bytes are written.
        file.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
    return file.error() == QFileDevice::NoError;
}

// Whether a sequence of the view started and ended, as its cancel button
// shows: it appears when the run starts and goes when the run is over.
class RunWatcher : public QObject
{
public:
    // The watcher does not own the button. Qt drops the event filter when either object is
    // destroyed, so a watcher may live for a single run.
    explicit RunWatcher(QWidget *cancelButton) { cancelButton->installEventFilter(this); }
    bool started = false;
    bool ended = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A Hide counts only after a Show, so hiding the button before the run begins cannot be
        // taken for its end.
        if (event->type() == QEvent::Show)
            started = true;
        else if (event->type() == QEvent::Hide && started)
            ended = true;
        // Returning false lets the button handle the event as usual.
        return false;
    }
};

// The defaults describe the full run; --quick replaces all three values, and --low-format then
// replaces the format time.
struct Settings {
    qint64 imageBytes = qint64(64) << 20;
    int lowFormatMs = 60000;
    int sitOutMs = -1;   // a silent or stalled board sits out every time-out in full
};

struct Outcome {
    double stallMs = 0;
    double seconds = 0;
    bool ok = false;
    double stopSeconds = -1;   // the stop scenario's longest stop
};

// The ways a board holds the link in a wait, each sitting out its whole
// time-out: the greeting of a board that does not answer, a low format,
// a write the board does not take, a reply that does not come.
enum class Wait { Greeting, LowFormat, NotTaking, Silent };

class Bench
{
public:
    Bench(const Settings &settings, SimulatedBoard &board) : settings(settings), board(board) {}

    bool prepare()
    {
        if (!work.isValid() || !QDir(work.path()).mkpath(QStringLiteral("transfer"))
            || !QDir(work.path()).mkpath(QStringLiteral("format")))
            return false;
        transferDir = work.filePath(QStringLiteral("transfer"));
        formatDir = work.filePath(QStringLiteral("format"));
        bigImage = transferDir + QStringLiteral("/zImage");
        // The format directory gets a kernel of only 4096 bytes, so the low format and not the
        // transfer takes up the time.
        return writePatternFile(bigImage, settings.imageBytes)
               && writeFile(transferDir + QStringLiteral("/Corvidstone.ini"), "Linux-Kernel = zImage\n")
               && writePatternFile(formatDir + QStringLiteral("/zImage"), 4096)
               && writeFile(formatDir + QStringLiteral("/Corvidstone.ini"),
                            "LowFormat = Yes\nLinux-Kernel = zImage\n");
    }

    void makeWindow()
    {
        window = std::make_unique<TMainWidget>();
        window->show();
        page = window->burnSystemWidget;
    }

    Outcome greeting()
    {
        // Starts from a missing board, so that the measured time runs from plugging in to a known
        // CPU type.
        board.unplug();
        pause(1500);   // a poll sees the board gone
        meter.restart();
        QElapsedTimer clock;
        clock.start();
        board.plug();
        Outcome outcome;
        // A connection alone is not enough: a CPU type of 0 means the board is not identified yet.
        outcome.ok = waitFor([] { return boardLink->IsConnected() && boardLink->cpuTypeValue() != 0; }, 20000);
        return finish(outcome, clock);
    }

    Outcome transfer()
    {
        Outcome outcome;
        QElapsedTimer clock;
        // Done before the meter and the clock start, so replugging the board and answering the
        // folder dialog do not count.
        if (!connected() || !pick(transferDir))
            return outcome;
        const int successes = successCount();
        meter.restart();
        clock.start();
        // The log may still hold success lines of earlier runs, so exactly one more is expected.
        // The stored kernel is compared too, as the window's word alone does not show that the
        // data arrived intact.
        outcome.ok = run() && successCount() == successes + 1
                     && sameFile(bigImage, board.storedFilePath(QStringLiteral("kern")));
        return finish(outcome, clock);
    }

    Outcome lowFormat()
    {
        Outcome outcome;
        QElapsedTimer clock;
        if (!connected() || !pick(formatDir))
            return outcome;
        const int successes = successCount();
        meter.restart();
        clock.start();
        // The board's own log has to show the format command, so a run that reports success
        // without formatting fails.
        outcome.ok = run() && successCount() == successes + 1
                     && board.commandLog().contains(QStringLiteral("CRVS lfmt "));
        return finish(outcome, clock);
    }

    // The board stops answering (or taking data) a quarter into a transfer;
    // the run must end in failure once the transport's bound runs out.
    Outcome silentBoard() { return faultMidTransfer([this] { board.setAnswering(false); }); }
    Outcome stalledWrite() { return faultMidTransfer([this] { board.setTakingData(false); }); }

    // Closing the window blocks its thread until the link has stopped (it
    // must, to release the board), so the time a close takes is the stop;
    // it is not a stall of a window that goes on.
    Outcome stops()
    {
        const struct {
            Wait wait;
            const char *label;
        } waits[] = {
            {Wait::Greeting, "greeting a board that does not answer"},
            {Wait::LowFormat, "a low format the board holds"},
            {Wait::NotTaking, "writing to a board that takes no data"},
            {Wait::Silent, "reading from a board that does not answer"},
        };
        Outcome outcome;
        outcome.ok = true;
        outcome.stopSeconds = 0;
        QElapsedTimer clock;
        clock.start();
        for (const auto &w : waits) {
            const double seconds = closeWhile(w.wait);
            std::printf("  closed while %-42s in %7.3f s%s\n", w.label, seconds,
                        seconds < 0 ? "  FAILED" : "");
            outcome.ok = outcome.ok && seconds >= 0;
            outcome.stopSeconds = std::max(outcome.stopSeconds, seconds);
        }
        outcome.seconds = clock.nsecsElapsed() / 1e9;
        return outcome;
    }

private:
    // How long closing the window took once the link was inside the wait,
    // or -1 when the wait was not reached or the board not released.
    double closeWhile(Wait wait)
    {
        bool reached = false;
        if (wait == Wait::Greeting) {
            window.reset();
            board.setAnswering(false);
            board.setTimeoutSitOutMs(-1);
            const int greetings = int(board.commandLog().count(QStringLiteral("SKIPINFO")));
            makeWindow();
            reached = waitFor(
                [&] { return board.commandLog().count(QStringLiteral("SKIPINFO")) > greetings; }, 10000);
        } else if (wait == Wait::LowFormat) {
            if (connected() && pick(formatDir)) {
                const int formats = int(board.commandLog().count(QStringLiteral("CRVS lfmt ")));
                board.setTimeoutSitOutMs(-1);
                QTest::mouseClick(page->linuxView->oneKeyBurnButton, Qt::LeftButton);
                reached = waitFor(
                    [&] { return board.commandLog().count(QStringLiteral("CRVS lfmt ")) > formats; }, 10000);
            }
        } else if (connected() && pick(transferDir)) {
            const int exchanges = board.exchangeCount();
            QTest::mouseClick(page->linuxView->oneKeyBurnButton, Qt::LeftButton);
            reached = waitFor([&] { return board.exchangeCount() > exchanges + 100; }, 10000);
            board.setTimeoutSitOutMs(-1);
            if (wait == Wait::NotTaking)
                board.setTakingData(false);
            else
                board.setAnswering(false);
        }
        pause(300);   // well inside the wait
        QElapsedTimer clock;
        clock.start();
        window.reset();
        const double seconds = clock.nsecsElapsed() / 1e9;
        const bool released = board.openInterfaces() == 0;
        board.setAnswering(true);
        board.setTakingData(true);
        board.setTimeoutSitOutMs(0);
        makeWindow();
        return reached && released ? seconds : -1;
    }

    // Starts an ordinary transfer and breaks the board from within the link's progress signal. The
    // run has to end by itself and without a new success line; afterwards the board is put back in
    // order for the next scenario.
    Outcome faultMidTransfer(const std::function<void()> &fault)
    {
        Outcome outcome;
        QElapsedTimer clock;
        if (!connected() || !pick(transferDir))
            return outcome;
        const int successes = successCount();
        int maxSize = 0;
        bool faulted = false;
        // Cuts both connections when this function returns, since the lambdas refer to its local
        // variables. As the receiver it also makes them run in this thread, whichever thread
        // emits.
        QObject context;
        QObject::connect(boardLink, &BoardLink::SendMaxSize, &context, [&](int size) { maxSize = size; });
        QObject::connect(boardLink, &BoardLink::SendCurrentPos, &context, [&](int pos) {
            // With a maximum of 65536 the fault strikes at the first position of 16384 or more.
            // Before a maximum is known the quarter would be 0 and any position would match, hence
            // the check for maxSize > 0.
            if (!faulted && maxSize > 0 && pos >= maxSize / 4) {
                faulted = true;
                // Set just before the fault, so the first quarter of the transfer runs with the
                // board's usual time-outs.
                board.setTimeoutSitOutMs(settings.sitOutMs);
                fault();
            }
        });
        meter.restart();
        clock.start();
        // `faulted` rules out a run that failed by itself before the fault struck.
        outcome.ok = run() && faulted && successCount() == successes;
        // Read before the board is restored, so the figures end with the run.
        outcome = finish(outcome, clock);
        board.setAnswering(true);
        board.setTakingData(true);
        board.setTimeoutSitOutMs(0);
        return outcome;
    }

    Outcome finish(Outcome outcome, const QElapsedTimer &clock)
    {
        outcome.stallMs = meter.longestMs();
        outcome.seconds = clock.nsecsElapsed() / 1e9;
        return outcome;
    }

    // The board held and identified; after a fault it is plugged in afresh,
    // as a user would, since the link leaves a silent board alone a while.
    bool connected()
    {
        // Clicked even when the board is already held: it brings up the Linux view, whose buttons
        // pick() and run() press.
        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        if (boardLink->IsConnected() && boardLink->cpuTypeValue() != 0 && page->linuxView->isVisible())
            return true;
        board.unplug();
        pause(1500);
        board.plug();
        const bool held = waitFor([] { return boardLink->IsConnected() && boardLink->cpuTypeValue() != 0; }, 20000);
        // Asks for the Linux view again, now that the wait for the board is over.
        QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
        return held && page->linuxView->isVisible();
    }

    bool pick(const QString &dir)
    {
        // Queued before the click, because the dialog may run its own event loop inside
        // mouseClick() and be answered before that returns.
        answers.nextDirectory = dir;
        QTest::mouseClick(page->linuxView->browerImagesFolderButton, Qt::LeftButton);
        // Checks the program's own variable, so the choice counts once the program has taken it
        // over, not when the dialog closes.
        return waitFor([&] { return imagesDirectory == dir; }, 10000);
    }

    // Presses Start flashing and waits for the run to end, however it ends.
    bool run()
    {
        // Watches before the click, as the button may already be shown while the click is being
        // handled.
        RunWatcher watcher(page->linuxView->cancelButton);
        QTest::mouseClick(page->linuxView->oneKeyBurnButton, Qt::LeftButton);
        return waitFor([&] { return watcher.ended; }, 30 * 60 * 1000);
    }

    int successCount() const
    {
        // Depends on the exact wording: were the line changed or translated in the log, the count
        // would stay 0 and successful runs would be reported as failed.
        return int(page->linuxView->logTextEdit->toPlainText().count(
                QStringLiteral("All operations was completed successfully.")));
    }

    static bool sameFile(const QString &a, const QString &b)
    {
        QFile first(a), second(b);
        if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
            return false;
        // The sizes are equal here, so both files end together; reading 1 MiB at a time keeps a
        // large image out of memory.
        while (!first.atEnd()) {
            if (first.read(1 << 20) != second.read(1 << 20))
                return false;
        }
        return true;
    }

    Settings settings;
    // Not owned: the board has to outlive the bench, as main() ensures by creating it first.
    SimulatedBoard &board;
    // Declared before the window and so destroyed after it: the images stay on disk for as long as
    // the window may read them.
    QTemporaryDir work;
    QString transferDir, formatDir, bigImage;
    std::unique_ptr<TMainWidget> window;
    BurnSystemWidget *page = nullptr;
    StallMeter meter;
    DialogAnswerer answers;
};

struct Scenario {
    const char *name;
    const char *label;
    Outcome (Bench::*run)();
};
const Scenario scenarios[] = {
    {"greeting", "greeting and identification", &Bench::greeting},
    {"transfer", "image transfer, 125 us per bulk transfer", &Bench::transfer},
    {"lowformat", "low format", &Bench::lowFormat},
    {"silent", "board silent mid-transfer", &Bench::silentBoard},
    {"stalled", "board stops taking data mid-transfer", &Bench::stalledWrite},
    {"stop", "window closed in each wait", &Bench::stops},
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString description = QStringLiteral(
            "Drives the main window (offscreen) against the simulated board and prints, for\n"
            "each scenario, the longest stall of the GUI thread's event loop (the longest gap\n"
            "between two ticks of a 5 ms timer), then \"stall <worst ms>\".\n"
            "In full: a 64 MiB image, a low format that takes 60 s, and a silent or stalled\n"
            "board that makes every read or write sit out its whole time-out, until the\n"
            "transport's bound ends the run (about 32 s silent, 4.6 s stalled). --quick uses\n"
            "an 8 MiB image, a 3 s low format and time-outs cut to 250 ms each. The stop\n"
            "scenario closes the window in each wait a board can hold the link in (every\n"
            "time-out sat out in full) and prints \"stop <longest s>\" before the last line.\n\nScenarios:");
    QStringList names;
    for (const Scenario &s : scenarios) {
        names << QString::fromLatin1(s.name);
        description += QStringLiteral("\n  %1 %2").arg(names.last(), -10).arg(QLatin1String(s.label));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Short waits and a small image."));
    const QCommandLineOption format(QStringLiteral("low-format"),
                                    QStringLiteral("How long the low format takes (default 60, 3 with --quick)."),
                                    QStringLiteral("seconds"));
    parser.addOption(quick);
    parser.addOption(format);
    parser.addPositionalArgument(QStringLiteral("scenario"), QStringLiteral("Run only these scenarios."),
                                 QStringLiteral("[scenario...]"));
    parser.process(app);

    Settings settings;
    if (parser.isSet(quick)) {
        settings.imageBytes = qint64(8) << 20;
        settings.lowFormatMs = 3000;
        settings.sitOutMs = 250;
    }
    if (parser.isSet(format)) {
        bool ok = false;
        const double seconds = parser.value(format).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 3600) {
            std::fprintf(stderr, "--low-format takes seconds from 0 to 3600, not %s\n",
                         qPrintable(parser.value(format)));
            return 2;
        }
        settings.lowFormatMs = int(seconds * 1000);
    }
    const QStringList picked = parser.positionalArguments();
    for (const QString &name : picked) {
        if (!names.contains(name)) {
            std::fprintf(stderr, "unknown scenario: %s (see --help)\n", qPrintable(name));
            return 2;
        }
    }

    SimulatedBoard::Config config;
    config.cpuCode = QStringLiteral("210");
    config.busyPolls = 1;
    config.lowFormatMs = settings.lowFormatMs;
    SimulatedBoard board(config);
    board.setTransferDelayUs(kDelayUs);
    // The program's backend, installed before the window makes the link.
    setUsbBackend(&board);

    bool ok = true;
    double worst = 0;
    double longestStop = -1;
    {
        Bench bench(settings, board);
        if (!bench.prepare()) {
            std::fprintf(stderr, "cannot write the images\n");
            return 1;
        }
        bench.makeWindow();
        std::printf("simulated 210 board, %d us per bulk transfer, %lld MiB image, low format %.1f s\n",
                    kDelayUs, settings.imageBytes >> 20, settings.lowFormatMs / 1000.0);
        std::fflush(stdout);
        for (const Scenario &s : scenarios) {
            if (!picked.isEmpty() && !picked.contains(QLatin1String(s.name)))
                continue;
            const Outcome outcome = (bench.*s.run)();
            if (outcome.stopSeconds >= 0) {
                std::printf("%-42s longest stop %10.3f s in %6.1f s%s\n", s.label, outcome.stopSeconds,
                            outcome.seconds, outcome.ok ? "" : "  FAILED");
                longestStop = std::max(longestStop, outcome.stopSeconds);
            } else {
                std::printf("%-42s longest stall %9.1f ms in %6.1f s%s\n", s.label, outcome.stallMs,
                            outcome.seconds, outcome.ok ? "" : "  FAILED");
                worst = std::max(worst, outcome.stallMs);
            }
            std::fflush(stdout);
            ok = ok && outcome.ok;
        }
    }
    setUsbBackend(nullptr);
    if (longestStop >= 0)
        std::printf("stop %.3f\n", longestStop);
    std::printf("stall %.0f\n", worst);
    return ok ? 0 : 1;
}
