// Flashes the same image to 1, 2, 4 and 8 simulated boards at once, each
// board taking 125 us per bulk transfer, two ways side by side: with
// `tessalink-cli flash --all` as a script would (the whole run, from the
// command's start to its exit), and in this process with one pinned board
// link on its own thread and one flashing sequence per board (the flashing
// alone). Then the window (offscreen) with 1 and 4 boards, the 4 with "All
// boards", while a 5 ms timer measures the window's longest stall. Prints
// the aggregate rate per count (best of three runs) and, last, how close 8
// boards come to 8 times one with the command line, 4 to 4 times one in the
// window, and that stall.

#include "bench/stallmeter.h"
#include "boardlink/boardlink.h"
#include "boardlink/boardset.h"
#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/flashsequence.h"
#include "flashing/flashsteps.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "sim/simulatedbus.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int kDelayUs = 125;   // one USB 2.0 high-speed micro-frame
const int kCounts[] = {1, 2, 4, 8};
const char kStep[] = "Linux Kernel: ";
// Best of this many runs per count: another process taking a core for a
// moment slows one run, not the figure.
const int kRuns = 3;

struct Result {
    bool ok = false;
    double seconds = 0;
};

bool writeImage(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 written = 0; written < size; written += block.size()) {
        for (char &c : block) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 16);
        }
        const qint64 piece = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), piece) != piece)
            return false;
    }
    return true;
}

std::vector<SimulatedBoard::Config> boardConfigs(int count, const QString &storeDir)
{
    std::vector<SimulatedBoard::Config> configs;
    for (int i = 0; i < count; ++i) {
        SimulatedBoard::Config config;
        config.cpuCode = QStringLiteral("210");
        config.port = SimulatedBus::portOf(i);
        config.busyPolls = 0;
        config.resetMs = 0;
        config.delayUs = kDelayUs;
        config.storeDir = QDir(storeDir).filePath(SimulatedBus::storeNameOf(config.port));
        configs.push_back(config);
    }
    return configs;
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool sameFile(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly)
           && first.readAll() == second.readAll();
}

// The links are attached (and their boards identified) before the clock
// starts: the time is the flashing alone, from the first start to the last end.
Result flashAll(int count, const QString &image, const QString &storeDir)
{
    SimulatedBus bus(boardConfigs(count, storeDir));
    std::vector<std::unique_ptr<BoardLink>> links;
    std::vector<std::unique_ptr<FlashSequence>> sequences;
    int finished = 0;
    bool allOk = true;
    for (int i = 0; i < count; ++i) {
        auto command = std::make_unique<TUsbDevCommand>(&bus);
        command->pinToPort(SimulatedBus::portOf(i));
        links.push_back(std::make_unique<BoardLink>(std::move(command)));
        sequences.push_back(std::make_unique<FlashSequence>(links.back().get()));
        QObject::connect(sequences.back().get(), &FlashSequence::finished,
                         [&](bool ok, const QString &) {
                             ++finished;
                             allOk = allOk && ok;
                         });
    }
    const bool attached = waitFor([&] {
        for (const auto &link : links) {
            if (!link->IsConnected() || link->cpuTypeValue() == 0)
                return false;
        }
        return true;
    }, 10000);
    if (!attached) {
        std::fprintf(stderr, "%d boards: not every board was attached\n", count);
        return {};
    }
    const QList<FlashStep> steps = {FlashStep{QString::fromLatin1(kStep), image}};
    QElapsedTimer clock;
    clock.start();
    for (auto &sequence : sequences) {
        if (!sequence->start(steps, LinuxView, FlashMode))
            return {};
    }
    if (!waitFor([&] { return finished == count; }, 10 * 60 * 1000) || !allOk)
        return {};
    Result result{true, clock.nsecsElapsed() / 1e9};
    for (int i = 0; i < count; ++i) {
        if (!sameFile(bus.board(i).storedFilePath(QStringLiteral("kern")), image)) {
            std::fprintf(stderr, "%d boards: board %d stored something else\n", count, i + 1);
            return {};
        }
    }
    return result;
}

// The setting that gives `count` boards like boardConfigs() on one bus.
QString boardSetting(int count)
{
    QStringList boards;
    for (int i = 0; i < count; ++i)
        boards << QStringLiteral("210,busy=0,reset=0,delay=%1").arg(kDelayUs);
    return boards.join(QLatin1Char(';'));
}

// Where the simulated board `index` of `count` keeps its files.
QString storeOf(int count, int index, const QString &storeDir)
{
    if (count == 1)
        return storeDir;
    return QDir(storeDir).filePath(SimulatedBus::storeNameOf(SimulatedBus::portOf(index)));
}

// One `tessalink-cli flash --all` over `count` simulated boards, timed from
// its start to its exit; every board's store is then compared with the image.
Result flashAllWithCommandLine(int count, const QString &imagesDir, const QString &image,
                               const QString &storeDir)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD"), boardSetting(count));
    env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD_STORE"), storeDir);
    // Its session log goes with the store, not into the user's.
    env.insert(QStringLiteral("XDG_STATE_HOME"), storeDir);
    cli.setProcessEnvironment(env);
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessalink-cli"),
              {QStringLiteral("flash"), QStringLiteral("--all"), QStringLiteral("--images"), imagesDir,
               QStringLiteral("--system"), QStringLiteral("linux")});
    if (!cli.waitForFinished(10 * 60 * 1000) || cli.exitStatus() != QProcess::NormalExit
        || cli.exitCode() != 0) {
        std::fprintf(stderr, "%d boards: tessalink-cli --all failed (exit %d)\n", count, cli.exitCode());
        return {};
    }
    Result result{true, clock.nsecsElapsed() / 1e9};
    for (int i = 0; i < count; ++i) {
        if (!sameFile(QDir(storeOf(count, i, storeDir)).filePath(QStringLiteral("kern")), image)) {
            std::fprintf(stderr, "%d boards: board %d stored something else\n", count, i + 1);
            return {};
        }
    }
    return result;
}

// The window on `count` boards, their links attached before the clock
// starts; the Linux view's start (with "All boards" for several) to the
// view's last line, as a user sees it. The longest stall meanwhile goes to
// `stallMs` when it is the worst yet.
Result flashAllInWindow(int count, const QString &imagesDir, const QString &image, const QString &storeDir,
                        double &stallMs)
{
    SimulatedBus bus(boardConfigs(count, storeDir));
    setUsbBackend(&bus);
    imagesDirectory = imagesDir;
    Result result;
    {
        TMainWidget window;
        window.show();
        const bool attached = waitFor(
            [&] {
                int ready = 0;
                for (BoardLink *link : window.boards->links())
                    ready += window.boards->isReady(link) && link->cpuTypeValue() != 0 ? 1 : 0;
                return ready == count;
            },
            10000);
        TConfigView *view = window.burnSystemWidget->linuxView;
        window.burnSystemWidget->menu->linuxButton->click();
        view->imagesPathUpdatedSlot();
        if (!attached || !view->isVisible()) {
            std::fprintf(stderr, "window, %d boards: not every board was attached\n", count);
            setUsbBackend(nullptr);
            return {};
        }
        view->allBoardsCheckBox->setChecked(count > 1);
        const QString end = count > 1 ? QStringLiteral("%1 of %1 boards done.").arg(count)
                                      : QStringLiteral("All operations was completed successfully.");
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        view->oneKeyBurnButton->click();
        const bool done = waitFor([&] { return !view->busy && clock.elapsed() > 20; }, 10 * 60 * 1000)
                          && view->logTextEdit->toPlainText().contains(end);
        const double seconds = clock.nsecsElapsed() / 1e9;
        stallMs = std::max(stallMs, meter.longestMs());
        if (done)
            result = {true, seconds};
    }
    setUsbBackend(nullptr);
    for (int i = 0; result.ok && i < count; ++i) {
        if (!sameFile(bus.board(i).storedFilePath(QStringLiteral("kern")), image)) {
            std::fprintf(stderr, "window, %d boards: board %d stored something else\n", count, i + 1);
            return {};
        }
    }
    return result;
}

using FlashRun = std::function<Result(int count, const QString &storeDir)>;

// Best of kRuns per count, a line per count; gives the scaling at the
// largest count.
bool measure(const char *label, qint64 size, const FlashRun &flash, const QString &workDir, double &scaling,
             const std::vector<int> &counts = {std::begin(kCounts), std::end(kCounts)})
{
    double single = 0, eight = 0;
    for (int count : counts) {
        Result run;
        for (int i = 0; i < kRuns; ++i) {
            const QString store = QDir(workDir).filePath(
                    QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(label)).arg(count).arg(i));
            const Result one = flash(count, store);
            if (!one.ok) {
                std::fprintf(stderr, "%s, %d boards: the run failed\n", label, count);
                return false;
            }
            if (!run.ok || one.seconds < run.seconds)
                run = one;
        }
        const double aggregate = double(size) * count / run.seconds / 1e6;
        std::printf("%-13s %d boards: %6.3f s, aggregate %7.2f MB/s, %6.2f MB/s per board\n", label,
                    count, run.seconds, aggregate, aggregate / count);
        std::fflush(stdout);
        if (count == 1)
            single = aggregate;
        if (count == counts.back())
            eight = aggregate;
    }
    scaling = eight / (counts.back() * single);
    std::printf("%-13s scaling %.3f\n", label, scaling);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The window runs offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Flashes the same image to 1, 2, 4 and 8 simulated 210 boards at once (510-byte\n"
                       "packets, 125 us per bulk transfer), in this process (one pinned board link on\n"
                       "its own thread and one flashing sequence per board) and with\n"
                       "\"tessalink-cli flash --all\" (the whole command, start to exit). Prints the\n"
                       "aggregate MB/s per count (best of 3 runs). Then the window (offscreen) flashes\n"
                       "1 board, and 4 with \"All boards\", while a 5 ms timer measures its longest\n"
                       "stall. Last: \"scaling <aggregate at 8 / (8 x one board)>\" of the command\n"
                       "line, \"window <aggregate at 4 / (4 x one board)>\" and \"stall <ms>\"; a\n"
                       "scaling of 1.00 is perfect, the goal is at least 0.9, and a stall of at most\n"
                       "50 ms."));
    parser.addHelpOption();
    QCommandLineOption sizeOption(QStringLiteral("size"),
                                  QStringLiteral("Image size in MiB (default 4)."),
                                  QStringLiteral("MiB"), QStringLiteral("4"));
    parser.addOption(sizeOption);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "bench_parallel takes no arguments (see --help)\n");
        return 2;
    }
    bool sizeOk = false;
    const int mib = parser.value(sizeOption).toInt(&sizeOk);
    if (!sizeOk || mib < 1 || mib > 1024) {
        std::fprintf(stderr, "--size %s: a whole number of MiB from 1 to 1024 is needed\n",
                     qPrintable(parser.value(sizeOption)));
        return 2;
    }
    QTemporaryDir work;
    const qint64 size = qint64(mib) << 20;
    const QString image = work.filePath(QStringLiteral("image.bin"));
    if (!work.isValid() || !writeImage(image, size))
        return 1;

    QFile ini(work.filePath(QStringLiteral("Corvidstone.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("Linux-Kernel = image.bin\n") < 0)
        return 1;
    ini.close();

    double inProcess = 0, commandLine = 0;
    const bool ok = measure("in process", size,
                            [&](int count, const QString &store) { return flashAll(count, image, store); },
                            work.path(), inProcess)
                    && measure("tessalink-cli", size,
                               [&](int count, const QString &store) {
                                   return flashAllWithCommandLine(count, work.path(), image, store);
                               },
                               work.path(), commandLine);
    double window = 0, stallMs = 0;
    const bool windowOk = ok
                          && measure("window", size,
                                     [&](int count, const QString &store) {
                                         return flashAllInWindow(count, work.path(), image, store, stallMs);
                                     },
                                     work.path(), window, {1, 4});
    if (!windowOk)
        return 1;
    std::printf("scaling %.3f window %.3f stall %.1f ms\n", commandLine, window, stallMs);
    return 0;
}
