// Sends a file to the simulated board twice over the same transport: through
// the whole board link as the program runs it (the link on its own thread,
// progress signals queued to every view the program connects) and through a bare
// loop that makes the same exchanges and nothing else. Prints both, the host
// time per packet, the peak memory of a 3 GiB sparse transfer, the ratio
// full/bare with no delay, what a whole command-line run costs beside its
// transfer step and how fast images are hashed beside sha256sum and, last,
// the ratio at 125 microseconds per bulk transfer.

#include "boardlink/boardlink.h"
#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"
#include "sim/simulatedboard.h"
#include "sim/usbbustiming.h"
#include "viewstandin.h"

#include "flashing/imagesums.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int kDelayUs = 125;   // one USB 2.0 high-speed micro-frame

struct Run {
    long long packets = 0;
    double seconds = 0;
    bool ok = false;
};

// The board link with a way to look for the board now instead of at the next tick.
class BenchLink : public TUsbDevCommand
{
public:
    // Called from the bench's thread: the look runs on the link's own.
    bool attachNow()
    {
        bool connected = false;
        QMetaObject::invokeMethod(
                this,
                [this, &connected] {
                    QTimerEvent tick(timerId);
                    timerEvent(&tick);
                    connected = IsConnected();
                },
                Qt::BlockingQueuedConnection);
        return connected;
    }
};

SimulatedBoard::Config boardConfig(const QString &cpuCode, const QString &storeDir)
{
    SimulatedBoard::Config config;
    config.cpuCode = cpuCode;
    config.busyPolls = 0;
    config.storeDir = storeDir;
    return config;
}

long long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool writePatternFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = 12345;
    for (qsizetype i = 0; i < block.size(); ++i) {
        x = x * 1103515245u + 12345u;
        block[i] = char(x >> 16);
    }
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    return file.error() == QFileDevice::NoError;
}

// The views of the program that follow the board link, connected in the
// program's order: main window, home view, side menu, Download page, then the
// six configuration views. Every configuration view moves its progress bar;
// as in the program, only the bar of the view running the sequence is shown.
struct Views {
    QWidget window;
    std::vector<std::unique_ptr<ViewStandIn>> receivers;

    Views()
    {
        auto *layout = new QVBoxLayout(&window);
        for (int i = 0; i < 4; ++i)
            receivers.push_back(std::make_unique<ViewStandIn>());
        for (int i = 0; i < 6; ++i) {
            auto *bar = new QProgressBar(&window);
            bar->setGeometry(8, 592, 440, 16);
            bar->setVisible(i == 1);
            layout->addWidget(bar);
            receivers.push_back(std::make_unique<ViewStandIn>(bar));
        }
        window.resize(460, 620);
        window.show();
    }
    // A link of the window's kind, on its own thread.
    BenchLink *connectLink()
    {
        disconnectLink();
        auto link = std::make_unique<BenchLink>();
        BenchLink *made = link.get();
        front = std::make_unique<BoardLink>(std::move(link));
        boardLink = front.get();
        for (auto &receiver : receivers)
            connectBoardLinkSignals(receiver.get());
        return made;
    }
    void disconnectLink()
    {
        boardLink = nullptr;
        front.reset();
    }
    ViewStandIn &mainWindow() { return *receivers.front(); }
    std::unique_ptr<BoardLink> front;
    void reset()
    {
        for (auto &receiver : receivers) {
            receiver->finished = false;
            receiver->lastPos = 0;
            receiver->lowestPos = 0;
        }
    }
};

long long packetsFor(qint64 size, int dataSize) { return (size + dataSize - 1) / dataSize; }

Run sendFull(Views &views, const QString &path, int dataSize)
{
    views.reset();
    Run run;
    QElapsedTimer clock;
    clock.start();
    views.front->SendKernel(path);
    while (!views.mainWindow().finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.ok = views.mainWindow().result;
    run.packets = packetsFor(QFile(path).size(), dataSize);
    return run;
}

// One exchange as the link makes it: write the command, read at most 512 bytes.
int exchange(UsbTransport &transport, UsbHandle *handle, const char *data, int length, char *reply)
{
    if (transport.write(handle, data, length) < 0)
        return -1;
    const int got = transport.read(handle, reply, 512);
    if (got >= 0)
        reply[got] = '\0';
    return got;
}

Run sendBare(UsbTransport &transport, UsbHandle *handle, const QString &path, int dataSize)
{
    Run run;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    char reply[513];
    QElapsedTimer clock;
    clock.start();
    const QByteArray announcement = "CRVS kern " + QByteArray::number(file.size(), 16);
    if (exchange(transport, handle, announcement.constData(), int(announcement.size()), reply) < 0
        || std::strcmp(reply, "O") != 0)
        return run;
    std::vector<char> packet(size_t(dataSize) + 1);
    packet[0] = 'A';
    for (;;) {
        const qint64 got = file.read(packet.data() + 1, dataSize);
        if (got <= 0 || exchange(transport, handle, packet.data(), int(got) + 1, reply) < 0)
            return run;
        ++run.packets;
        if (std::strcmp(reply, "o") == 0)
            break;
        if (std::strcmp(reply, "O") != 0)
            return run;
    }
    do {
        if (exchange(transport, handle, "GETINFO", 7, reply) < 2)
            return run;
    } while (reply[0] == '0');
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.ok = reply[0] == '1';
    return run;
}

// The time one bulk transfer really takes with the delay asked for, from
// status exchanges: the best of several blocks, so that other work on the
// machine counts least.
double measuredDelayUs(SimulatedBoard &board, UsbTransport &transport, UsbHandle *handle)
{
    const int exchanges = 1000, blocks = 8;
    char reply[513];
    double best = 1e9;
    board.setTransferDelayUs(kDelayUs);
    for (int block = 0; block < blocks; ++block) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < exchanges; ++i)
            exchange(transport, handle, "GETINFO", 7, reply);
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    board.setTransferDelayUs(0);
    return best * 1e6 / (2.0 * exchanges);
}

// The fastest of the runs: other work on the machine only ever adds time.
Run best(const std::vector<Run> &runs)
{
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
}

bool allOk(const std::vector<Run> &runs)
{
    return std::all_of(runs.begin(), runs.end(), [](const Run &run) { return run.ok; });
}

void print(const char *path, const char *label, const Run &run, qint64 bytes, double delayUs)
{
    const double perPacketUs = run.seconds * 1e6 / double(run.packets);
    std::printf("%-4s %-22s %7lld packets %9.0f packets/s %7.2f MB/s %7.2f us/packet, host %6.2f us/packet%s\n",
                path, label, run.packets, double(run.packets) / run.seconds,
                double(bytes) / run.seconds / 1e6, perPacketUs, perPacketUs - 2 * delayUs,
                run.ok ? "" : "  FAILED");
}

// 3 GiB of holes to a board with 65534-byte packets, through the whole link.
bool largeTransfer(Views &views, const QString &workDir)
{
    const qint64 size = qint64(3) << 30;
    const QString path = workDir + QStringLiteral("/sparse.img");
    QFile sparse(path);
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(size)) {
        std::printf("peak memory: no room for a 3 GiB sparse file in %s\n", qPrintable(workDir));
        return false;
    }
    sparse.close();
    SimulatedBoard board(boardConfig(QStringLiteral("4412"), workDir + QStringLiteral("/store4412")));
    setUsbBackend(&board);
    BenchLink *link = views.connectLink();
    if (!link->attachNow()) {
        views.disconnectLink();
        return false;
    }
    // Twice: the second transfer shows whether memory grows with what was sent.
    bool ok = true;
    for (int pass = 1; pass <= 2; ++pass) {
        const long long hwmBefore = statusKb("VmHWM");
        const Run run = sendFull(views, path, 65534);
        const long long hwmAfter = statusKb("VmHWM");
        const ViewStandIn &view = views.mainWindow();
        const bool progressOk = view.lowestPos >= 0 && view.lastPos == view.maxSize;
        std::printf("peak memory sending 3 GiB sparse (4412, 65534-byte packets), pass %d: "
                    "VmHWM %.1f -> %.1f MiB in %.1f s; progress %d..%d of %d%s\n",
                    pass, hwmBefore / 1024.0, hwmAfter / 1024.0, run.seconds, view.lowestPos,
                    view.lastPos, view.maxSize, run.ok && progressOk ? "" : "  WRONG");
        ok = ok && run.ok && progressOk
             && QFileInfo(board.storedFilePath(QStringLiteral("kern"))).size() == size;
    }
    views.disconnectLink();
    QFile::remove(path);
    QFile::remove(board.storedFilePath(QStringLiteral("kern")));
    setUsbBackend(nullptr);
    return ok;
}

// Files through the whole link to boards on paced links, as tools/run.sh
// starts the simulated board: the rates a newcomer sees, beside the bus's own.
bool pacedTransfers(Views &views, const QString &workDir)
{
    struct Case {
        const char *setting;
        UsbSpeed speed;
        qint64 size;
        int dataSize;
    };
    const Case cases[] = {
        {"210,usb=high,busy=0", UsbSpeed::High, qint64(2) << 20, 510},
        {"4412,usb=high,busy=0", UsbSpeed::High, qint64(16) << 20, 65534},
        {"4412,usb=full,busy=0", UsbSpeed::Full, qint64(1) << 20, 65534},
    };
    bool ok = true;
    for (const Case &each : cases) {
        SimulatedBoard::Config config;
        if (!SimulatedBoard::parseSetting(QString::fromLatin1(each.setting), config))
            return false;
        config.storeDir = workDir + QStringLiteral("/paced");
        const QString path = workDir + QStringLiteral("/paced.img");
        if (!writePatternFile(path, each.size))
            return false;
        SimulatedBoard board(config);
        setUsbBackend(&board);
        BenchLink *link = views.connectLink();
        const Run run = link->attachNow() ? sendFull(views, path, each.dataSize) : Run();
        const double busRate = UsbBusTiming(each.speed).exchangeRate(size_t(each.dataSize) + 1);
        std::printf("paced %-22s %5lld KiB in %6.2f s: %6.2f MB/s (the bus alone %6.2f MB/s)%s\n",
                    each.setting, each.size >> 10, run.seconds, double(each.size) / run.seconds / 1e6,
                    busRate / 1e6, run.ok ? "" : "  FAILED");
        ok = ok && run.ok;
        views.disconnectLink();
        setUsbBackend(nullptr);
        QFile::remove(path);
    }
    return ok;
}

// A whole run of the command line, as a user waits for it, against a
// simulated 4412 on a paced high-speed link: from the start of the process to
// its exit, beside the transfer step alone (from the line that starts it to
// the line that gives its time, as they arrive). Prints
// "overhead <whole ÷ step>"; false when the run failed.
bool wholeRun(const QString &workDir, const QString &image, double *overhead)
{
    const QString dir = workDir + QStringLiteral("/whole");
    QDir().mkpath(dir);
    QFile::remove(dir + QStringLiteral("/rootfs.img"));
    if (!QFile::link(image, dir + QStringLiteral("/rootfs.img")))
        return false;
    QFile ini(dir + QStringLiteral("/Corvidstone.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("Linux-RootFs-InstallImage = rootfs.img\n") < 0)
        return false;
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD"), QStringLiteral("4412,usb=high"));
    env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD_STORE"), dir + QStringLiteral("/store"));
    // Its session log goes with the store, not into the user's.
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir + QStringLiteral("/store"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    QElapsedTimer clock;
    qint64 stepStart = -1, stepEnd = -1;
    QByteArray pending;
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, [&] {
        const qint64 now = clock.nsecsElapsed();
        pending += cli.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("Flashing Linux RootFs"))
                stepStart = now;
            else if (line.startsWith("Step 1 of 1 took"))
                stepEnd = now;
        }
    });
    clock.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessalink-cli"),
              {QStringLiteral("flash"), QStringLiteral("--images"), dir, QStringLiteral("--system"),
               QStringLiteral("linux")});
    const bool exited = cli.waitForFinished(600000);
    const double whole = clock.nsecsElapsed() / 1e9;
    const bool ok = exited && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0
                    && stepStart >= 0 && stepEnd > stepStart;
    const double step = ok ? (stepEnd - stepStart) / 1e9 : 0;
    *overhead = ok ? whole / step : 0;
    std::printf("whole run of tessalink-cli, %lld MiB to 4412,usb=high: %.2f s start to exit, "
                "transfer step %.2f s (%.2f s before it, %.2f s after)%s\n",
                QFileInfo(image).size() >> 20, whole, step, ok ? stepStart / 1e9 : 0,
                ok ? whole - stepEnd / 1e9 : 0, ok ? "" : "  FAILED");
    if (!ok)
        std::fprintf(stderr, "%s", cli.readAllStandardError().constData());
    QDir(dir).removeRecursively();
    return ok;
}

// The program's hashing of `image` beside sha256sum's, each the best of a
// few readings from the page cache; MB/s of each.
bool hashRates(const QString &image, double *ours, double *theirs)
{
    const double bytes = double(QFileInfo(image).size());
    const auto never = [] { return false; };
    double best = 1e9, bestTool = 1e9;
    QByteArray sum, toolSum;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        sum = ImageSums::readSum(image, never);
        best = std::min(best, clock.nsecsElapsed() / 1e9);
        QProcess tool;
        clock.start();
        tool.start(QStringLiteral("sha256sum"), {image});
        if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
            return false;
        bestTool = std::min(bestTool, clock.nsecsElapsed() / 1e9);
        toolSum = tool.readAllStandardOutput().left(64);
    }
    *ours = bytes / best / 1e6;
    *theirs = bytes / bestTool / 1e6;
    std::printf("SHA-256 of %.0f MiB: %.1f MB/s, sha256sum %.1f MB/s%s\n", bytes / (1 << 20), *ours, *theirs,
                sum == toolSum ? "" : "  DIFFERENT SUMS");
    return sum == toolSum;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends files to the simulated board through the whole board link and through a\n"
        "bare loop of the same exchanges, and prints packets/s, MB/s and host time per\n"
        "packet of each, the ratio full / bare with no delay, then, last, the ratio at\n"
        "125 us per bulk transfer. The full path runs the link on its own thread, as\n"
        "the program does.\n"
        "It takes no options beyond --help and runs every case, in this order:\n"
        "  3 GiB sparse file to a 4412 board, 65534-byte packets, twice: peak memory\n"
        "  64 MiB, 510-byte packets, no delay: full path and bare loop, best of 5\n"
        "  8 MiB, 510-byte packets, 125 us per bulk transfer: full path and bare loop, best of 5\n"
        "  paced links (usb=): 2 MiB to a 210 and 16 MiB to a 4412 at high speed, 1 MiB to a\n"
        "  4412 at full speed, full path, once each: the rate reached beside the bus's own\n"
        "  whole run: tessalink-cli flashes 256 MiB to a 4412 at high speed; prints\n"
        "  overhead <whole run / transfer step>, then hash <MB/s> of the same file beside\n"
        "  sha256sum's MB/s"));
    parser.addHelpOption();
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "bench_transfer takes no arguments (see --help)\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    Views views;

    bool ok = largeTransfer(views, work.path());

    const qint64 bigSize = qint64(64) << 20, smallSize = qint64(8) << 20;
    const QString big = work.filePath(QStringLiteral("64MiB.img"));
    const QString small = work.filePath(QStringLiteral("8MiB.img"));
    if (!writePatternFile(big, bigSize) || !writePatternFile(small, smallSize))
        return 1;

    // Full path: the board link on its own simulated board.
    SimulatedBoard fullBoard(boardConfig(QStringLiteral("210"), work.filePath(QStringLiteral("full"))));
    setUsbBackend(&fullBoard);
    BenchLink *link = views.connectLink();
    if (!link->attachNow() || link->packetSizeValue() != 512)
        return 1;
    // Bare loop: the transport functions alone, on a second board.
    SimulatedBoard bareBoard(boardConfig(QStringLiteral("210"), work.filePath(QStringLiteral("bare"))));
    setUsbBackend(&bareBoard);
    UsbTransport transport(&bareBoard);
    UsbHandle *handle = transport.findDevice(isBootloaderInterface);
    if (!handle)
        return 1;

    const double delayUs = measuredDelayUs(bareBoard, transport, handle);
    std::printf("delay per bulk transfer: asked %d us, measured %.2f us\n", kDelayUs, delayUs);

    // Full and bare runs take turns, so both meet the same machine.
    const int dataSize = 510;
    const int repeats = 5;
    std::vector<Run> fullFast, bareFast, fullSlow, bareSlow;
    for (int i = 0; i < repeats; ++i) {
        fullFast.push_back(sendFull(views, big, dataSize));
        bareFast.push_back(sendBare(transport, handle, big, dataSize));
    }
    print("full", "64 MiB, no delay", best(fullFast), bigSize, 0);
    print("bare", "64 MiB, no delay", best(bareFast), bigSize, 0);
    std::printf("ratio at no delay %.3f\n", best(bareFast).seconds / best(fullFast).seconds);

    fullBoard.setTransferDelayUs(kDelayUs);
    bareBoard.setTransferDelayUs(kDelayUs);
    for (int i = 0; i < repeats; ++i) {
        fullSlow.push_back(sendFull(views, small, dataSize));
        bareSlow.push_back(sendBare(transport, handle, small, dataSize));
    }
    print("full", "8 MiB, 125 us", best(fullSlow), smallSize, delayUs);
    print("bare", "8 MiB, 125 us", best(bareSlow), smallSize, delayUs);

    ok = ok && allOk(fullFast) && allOk(bareFast) && allOk(fullSlow) && allOk(bareSlow)
         && fullBoard.storedFile(QStringLiteral("kern")) == bareBoard.storedFile(QStringLiteral("kern"));
    views.disconnectLink();
    freeUsbHandle(handle);
    setUsbBackend(nullptr);
    ok = pacedTransfers(views, work.path()) && ok;

    const QString rootFs = work.filePath(QStringLiteral("256MiB.img"));
    double overhead = 0, ours = 0, theirs = 0;
    ok = writePatternFile(rootFs, qint64(256) << 20) && wholeRun(work.path(), rootFs, &overhead) && ok;
    std::printf("overhead %.3f\n", overhead);
    ok = hashRates(rootFs, &ours, &theirs) && ok;
    std::printf("hash %.1f MB/s (sha256sum %.1f MB/s, %.3f of it)\n", ours, theirs,
                theirs > 0 ? ours / theirs : 0);
    QFile::remove(rootFs);

    std::printf("ratio %.3f\n", best(bareSlow).seconds / best(fullSlow).seconds);
    return ok ? 0 : 1;
}
