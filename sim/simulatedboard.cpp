#include "sim/simulatedboard.h"

#include "sim/simulateduart.h"
#include "sim/usbbustiming.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const uint16_t kProductId = 0x0001;
const size_t kTransferHistory = 65536;   // enough for any test, bounded for benches
// A low format on a paced link takes about as long as on a real board's
// flash, unless the setting says otherwise.
const int kPacedLowFormatMs = 3000;
// A transfer the host starts within this long of the last one's end follows
// it on the bus: a sleep that overslept is made up by the next transfers,
// so the rate stays the link's, not the scheduler's.
const auto kBackToBack = std::chrono::milliseconds(1);
// How long a board plugged in again by its setting is away.
const auto kReplugAwayTime = std::chrono::milliseconds(500);

// Processor names for the CPU codes the program recognises.
const std::map<QString, QString> kCpuNames = {
    {"210", "S5PV210"},    {"6410", "S3C6410"},    {"2440", "S3C2440"},
    {"2451", "S3C2451"},   {"2416", "S3C2416"},    {"4412", "Exynos4412"},
    {"5250", "Exynos5250"}, {"3358", "AM3358"},
};

// Tags under which the bootloader accepts a file announcement.
const QStringList kFileTags = {"spbt", "kern", "rmdk", "cmdl", "fsig", "ufsi", "lfsi",
                               "fuig", "celg", "cenk", "ubin", "rbin", "lxlg"};
const QStringList kFormatTags = {"lfmt", "fmtu", "fmtl"};
// Every operation a setting may name.
const QStringList kOperationTags = kFileTags + kFormatTags + QStringList{"lcdt", "abin", "boot"};

// Spins instead of sleeping, since a sleep can overshoot a delay of a few microseconds many times
// over.
void busyWaitUntil(Clock::time_point until)
{
    while (Clock::now() < until) {
    }
}

// Compares the block with itself shifted by one byte: if the first byte is zero and each byte
// equals its neighbour, all are zero. An empty block counts as zero.
bool allZero(const char *data, size_t length)
{
    return length == 0 || (data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0);
}

// Bytes from 0x80 up fail one of the two tests whether char is signed or not. An empty array
// passes.
bool isPrintable(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// Keeps a log entry to one line: the bytes 41 01 become "2 bytes: 41 01", and of longer binary
// data the first 16 bytes are shown.
QString describeCommand(const QByteArray &command)
{
    if (isPrintable(command))
        return QString::fromLatin1(command);
    return QStringLiteral("%1 bytes: %2").arg(command.size())
        .arg(QString::fromLatin1(command.left(16).toHex(' ')));
}

} // namespace


struct SimulatedBoard::State {
    mutable std::mutex mutex;
    Config config;
    std::string interfaceName;
    std::unique_ptr<QTemporaryDir> tempDir;
    QString store;
    QFile logFile;
    QStringList log;
    std::deque<BulkTransfer> transfers;
    std::unique_ptr<SimulatedUart> uart;

    std::atomic<int> openInterfaces{0};   // counted outside the lock: open() holds it

    // Presence. Every unplug or reset starts a new generation, so interfaces
    // opened before it stay dead even after the board is back.
    bool plugged = true;
    bool resetting = false;
    Clock::time_point backAt;
    int generation = 1;
    bool accessDenied = false;
    bool held = false;
    // A board that arrives, or is plugged in again, by the clock.
    Clock::time_point arriveAt;
    Clock::time_point replugAt;
    bool replugDue = false;

    // Faults.
    int exchanges = 0;
    int loseAt = 0;
    QString loseAtTag;
    int loseAfter = 0;
    int statusPolls = 0;
    int missStatusAt = 0;
    std::map<int, QByteArray> replies;
    std::map<int, int> splits;
    int delayUs = 0;
    Clock::time_point busFreeAt;   // when the paced link's last transfer ends
    int sitOutMs = 0;
    // While false, replies to new writes are lost and reads time out. Replies already queued stay
    // and can be read once it is true again.
    bool answering = true;
    // While false, writes still count as exchanges but time out unhandled.
    bool takingData = true;

    // Bootloader state. The answer to the command being handled is pending
    // until the write ends; then it waits on the bus as one transfer, and
    // what a read leaves of it is what the next read gets.
    struct Outgoing {
        QByteArray bytes;
        int timeoutAfter = -1;   // the next read ends with a time-out after this many bytes
        Clock::time_point readyAt;   // not on the bus before then
    };
    QByteArray pending;
    bool hasPending = false;
    Clock::time_point pendingReadyAt;
    std::deque<Outgoing> outgoing;
    bool leaveAfterReply = false;
    int busyLeft = 0;
    QString busyTag;
    // Non-empty while an announced file is being received; this is what lets write() take a packet
    // as data.
    QString dataTag;
    QFile dataFile;
    quint64 dataSize = 0;
    quint64 dataReceived = 0;
    quint64 dataPackets = 0;

    void refresh()
    {
        const Clock::time_point now = Clock::now();
        if (replugDue && now >= replugAt) {
            replugDue = false;
            forgetSession();
            resetting = true;
            backAt = replugAt + kReplugAwayTime;
            ++generation;
        }
        if (resetting && now >= backAt) {
            resetting = false;
            ++generation;
        }
    }
    bool present()
    {
        refresh();
        return plugged && !resetting && Clock::now() >= arriveAt;
    }
    bool alive(int gen)
    {
        return present() && gen == generation;
    }

    void addLog(const QString &line)
    {
        log << line;
        if (logFile.isOpen()) {
            logFile.write(line.toUtf8() + '\n');
            // Flushed per line so that the log file can be followed while the board runs.
            logFile.flush();
        }
    }

    // Does nothing but clear the tag when no upload is running. A partly received file stays in
    // the store.
    void abortData()
    {
        if (dataFile.isOpen()) {
            dataFile.close();
            addLog(QStringLiteral("data %1 %2 of %3 bytes in %4 packets, incomplete")
                       .arg(dataTag).arg(dataReceived).arg(dataSize).arg(dataPackets));
        }
        dataTag.clear();
    }
    // Faults, the exchange count and the log are kept, so write numbers go on across a reset or an
    // unplug.
    void forgetSession()
    {
        abortData();
        pending.clear();
        hasPending = false;
        outgoing.clear();
        leaveAfterReply = false;
        busyLeft = 0;
    }
    // The board stays away until plug(), unlike after leaveBootloader(), where it returns by
    // itself.
    void goAway()
    {
        forgetSession();
        plugged = false;
        ++generation;
    }
    void leaveBootloader()
    {
        forgetSession();
        resetting = true;
        backAt = Clock::now() + std::chrono::milliseconds(config.resetMs);
        // Even with a reset time of 0, interfaces opened so far are dead from here on.
        ++generation;
    }

    // A second call within the same write replaces the first reply and its delay; write() relies
    // on this to put in prepared replies.
    void answer(const QByteArray &reply, int afterMs = 0)
    {
        pending = reply;
        hasPending = true;
        pendingReadyAt = Clock::now() + std::chrono::milliseconds(afterMs);
    }

    QString cpuDescription() const
    {
        auto it = kCpuNames.find(config.cpuCode);
        return it == kCpuNames.end() ? config.cpuCode : QStringLiteral("%1 (%2)").arg(it->second, config.cpuCode);
    }

    // The position in this list is the digit "GETHW" asks for. Without a CPU code the lines after
    // it move up by one.
    QStringList hardwareLines() const
    {
        QStringList lines;
        lines << QStringLiteral("Corvidstone development board, Hyperload v2.1");
        if (!config.cpuCode.isEmpty()) {
            auto it = kCpuNames.find(config.cpuCode);
            lines << (it == kCpuNames.end()
                          ? QStringLiteral("CPU: %1").arg(config.cpuCode)
                          : QStringLiteral("CPU: %1 (%2)").arg(it->second, config.cpuCode));
        }
        if (!config.emmc.isEmpty())
            lines << QStringLiteral("EMMC: %1").arg(config.emmc);
        lines << config.extraInfoLines;
        return lines;
    }

    void command(const QByteArray &cmd)
    {
        addLog(describeCommand(cmd));
        if (cmd == "SKIPINFO") {
            answer("o");
        } else if (cmd == "GETINFO") {
            // With busyPolls at 2, the first two polls after an upload begin with "0" and the
            // third with "1".
            if (busyLeft > 0) {
                --busyLeft;
                answer("0 Writing " + busyTag.toLatin1() + " to flash");
            } else {
                answer("1 ");
            }
        } else if (cmd.size() == 7 && cmd.startsWith("GETHW ") && std::isdigit(static_cast<unsigned char>(cmd[6]))) {
            const QStringList lines = hardwareLines();
            const int index = cmd[6] - '0';
            // A leading blank marks a line of information; a bare "o" tells the host that the list
            // has ended. One digit reaches ten lines at most.
            answer(index < lines.size() ? " " + lines[index].toLatin1() : QByteArray("o"));
        } else if (cmd.startsWith("CRVS ") && cmd.size() >= 10 && cmd[9] == ' ') {
            // In "CRVS kern 1000" the tag fills positions 5 to 8, a blank sits at 9 and the
            // argument starts at 10. The blank is required even when the argument is empty.
            operation(QString::fromLatin1(cmd.mid(5, 4)), cmd.mid(10));
        } else {
            answer("x");
        }
    }

    void operation(const QString &tag, const QByteArray &argument)
    {
        if (kFormatTags.contains(tag) && argument.isEmpty()) {
            answer("o", config.lowFormatMs);   // once the flash is erased
        } else if (tag == QLatin1String("lcdt")) {
            answer("o");
        } else if (tag == QLatin1String("abin")) {
            bool ok = false;
            argument.toULongLong(&ok, 16);
            answer(ok ? "o" : "x");
        } else if (tag == QLatin1String("boot") && argument.isEmpty()) {
            leaveBootloader();   // gone before it answers
            if (uart)
                uart->bootFromStore(store, cpuDescription());
        } else if (kFileTags.contains(tag)) {
            announce(tag, argument);
        } else {
            answer("x");
        }
    }

    void announce(const QString &tag, const QByteArray &sizeText)
    {
        bool ok = false;
        const quint64 size = sizeText.toULongLong(&ok, 16);
        // The size is hexadecimal: "100000" announces 1048576 bytes. Signs are refused separately
        // because number parsing may accept them.
        if (!ok || size == 0 || sizeText.startsWith('+') || sizeText.startsWith('-')) {
            answer("x");
            return;
        }
        // Named after the tag, so a new upload under the same tag replaces the earlier one.
        dataFile.setFileName(QDir(store).filePath(tag));
        if (!dataFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            answer("x");
            return;
        }
        dataTag = tag;
        dataSize = size;
        dataReceived = 0;
        dataPackets = 0;
        // A capital "O" asks for more data, here and after each packet but the last; the small "o"
        // reports completion.
        answer("O");
    }

    // Writes as it goes; runs of zeros become holes, so a large sparse image
    // costs little disk here either.
    void dataPacket(const char *data, size_t length)
    {
        ++dataPackets;
        dataReceived += length;
        bool ok;
        if (allZero(data, length))
            ok = dataFile.seek(dataFile.pos() + qint64(length));
        else
            ok = dataFile.write(data, qint64(length)) == qint64(length);
        if (!ok) {
            addLog(QStringLiteral("data %1 cannot be stored: %2").arg(dataTag, dataFile.errorString()));
            abortData();
            answer("x");
            return;
        }
        if (dataReceived < dataSize) {
            answer("O");
            return;
        }
        // Seeking past the end does not lengthen a file. Without this, a file ending in zeros
        // would stop after its last packet with other content.
        dataFile.resize(qint64(dataReceived));
        dataFile.close();
        addLog(QStringLiteral("data %1 %2 bytes in %3 packets").arg(dataTag).arg(dataReceived).arg(dataPackets));
        answer("o");
        // The reset has to wait until the host has read the "o", since leaving the bootloader
        // clears queued replies.
        if (dataTag == QLatin1String("rbin")) {
            leaveAfterReply = true;   // it starts the program it was given
        } else {
            busyLeft = config.busyPolls;
            busyTag = dataTag;
        }
        // Cleared last, as the lines above still need the tag. From now on a write starting with
        // "A" is a command again.
        dataTag.clear();
    }

    // Until when a transfer that cannot go through yet may wait, from its
    // start; `start` itself when it can go through now (or fails at once).
    Clock::time_point waitUntil(bool in, int gen, Clock::time_point start, unsigned timeoutMs)
    {
        if (!alive(gen))
            return start;
        const Clock::time_point whole = start + std::chrono::milliseconds(timeoutMs);
        // Applies to transfers with nothing to wait for: with a time-out of 1000 ms and sitOutMs
        // at 20 they fail after 20 ms, at 0 immediately, and with a negative value after the full
        // 1000.
        const Clock::time_point sitOut = sitOutMs < 0 ? whole
            : std::min(whole, start + std::chrono::milliseconds(sitOutMs));
        if (!in)
            return takingData ? start : sitOut;
        if (!answering)
            return sitOut;
        if (outgoing.empty())
            return sitOut;
        // A reply still in preparation may use up the whole time-out. If it takes 3000 ms and the
        // read allows 1000, the read times out and the reply stays queued for a later one.
        return outgoing.front().readyAt > Clock::now() ? whole : start;
    }

    // When a transfer of `bytes` that could go through at `onBus` ends on a
    // paced link; `onBus` itself when the link is not paced.
    Clock::time_point pacedEnd(Clock::time_point onBus, size_t bytes)
    {
        if (!config.pacedUsb)
            return onBus;
        const Clock::time_point from = onBus < busFreeAt + kBackToBack ? busFreeAt : onBus;
        busFreeAt = from + UsbBusTiming(config.usbSpeed).transferTime(bytes);
        return busFreeAt;
    }

    // Failed transfers are recorded too. The oldest entry goes once the history is full.
    void record(bool in, size_t length, unsigned timeoutMs, UsbResult result, size_t transferred)
    {
        transfers.push_back({in, length, timeoutMs, result, transferred});
        if (transfers.size() > kTransferHistory)
            transfers.pop_front();
    }

    UsbResult write(int gen, const uint8_t *data, size_t length, size_t &transferred)
    {
        if (!alive(gen))
            return UsbResult::NoDevice;
        const int n = ++exchanges;
        const char *bytes = reinterpret_cast<const char *>(data);
        const QByteArray written(bytes, qsizetype(length));
        const bool namedOperation =
            !loseAtTag.isEmpty() && dataTag.isEmpty() && written.startsWith("CRVS " + loseAtTag.toLatin1());
        if (n == loseAt || namedOperation) {
            goAway();
            return UsbResult::NoDevice;
        }
        if (!takingData)
            return UsbResult::Timeout;
        transferred = length;
        bool missed = false;
        if (!dataTag.isEmpty() && length > 0 && bytes[0] == 'A') {
            dataPacket(bytes + 1, length - 1);
        } else {
            abortData();
            command(written);
            missed = written == "GETINFO" && ++statusPolls == missStatusAt;
        }
        auto replaced = replies.find(n);
        if (replaced != replies.end())
            answer(replaced->second);
        if (n == loseAfter) {
            goAway();
        } else if (hasPending && answering && !missed) {
            auto split = splits.find(n);
            outgoing.push_back({pending, split == splits.end() ? -1 : split->second, pendingReadyAt});
        }
        hasPending = false;
        return UsbResult::Ok;
    }

    UsbResult read(int gen, uint8_t *buffer, size_t length, size_t &transferred)
    {
        if (!alive(gen))
            return UsbResult::NoDevice;
        if (!answering || outgoing.empty() || outgoing.front().readyAt > Clock::now())
            return UsbResult::Timeout;
        Outgoing &next = outgoing.front();
        const bool timesOut = next.timeoutAfter >= 0;
        // A buffer shorter than the reply gets its beginning, and the rest waits for the next
        // read. A 10-byte reply split after 4 gives 4 bytes with a time-out, then 6 bytes with
        // success.
        transferred = std::min(length, size_t(next.bytes.size()));
        if (timesOut)
            transferred = std::min(transferred, size_t(next.timeoutAfter));
        std::memcpy(buffer, next.bytes.constData(), transferred);
        next.bytes.remove(0, qsizetype(transferred));
        // The split applies once; the remainder is delivered normally.
        next.timeoutAfter = -1;
        if (next.bytes.isEmpty())
            outgoing.pop_front();
        // A reply fetched in several reads must be gone completely before the board resets.
        if (leaveAfterReply && outgoing.empty())
            leaveBootloader();
        return timesOut ? UsbResult::Timeout : UsbResult::Ok;
    }
};

class SimulatedInterface : public UsbInterface
{
public:
    SimulatedInterface(std::shared_ptr<SimulatedBoard::State> state, int generation)
        : d(std::move(state)), generation(generation)
    {
        ++d->openInterfaces;
    }
    ~SimulatedInterface() override { --d->openInterfaces; }

    std::string name() const override { return d->interfaceName; }
    bool deviceDescriptor(UsbDeviceDescriptor &out) override
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        out = UsbDeviceDescriptor{};
        out.idVendor = d->config.vendorId;
        out.idProduct = kProductId;
        out.speed = d->config.usbSpeed;
        return true;
    }
    bool interfaceDescriptor(UsbInterfaceDescriptor &out) override
    {
        out = UsbInterfaceDescriptor{0, 2, 0xFF, 0x42, 0x03};
        return true;
    }
    bool serialNumber(std::string &out) override
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        out = d->config.serialNumber.isEmpty() ? "SIM" + d->config.cpuCode.toStdString()
                                                : d->config.serialNumber.toStdString();
        return true;
    }
    UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs, size_t &transferred) override
    {
        return transfer(true, buffer, length, timeoutMs, transferred);
    }
    UsbResult bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs, size_t &transferred) override
    {
        return transfer(false, const_cast<uint8_t *>(data), length, timeoutMs, transferred);
    }

private:
    // The delay covers the board's own work, so a transfer takes the
    // delay, or the work when that is longer: like a bus slot. A paced
    // link's time starts once the transfer can go through (a wait for the
    // board's answer is no time on the bus) and is slept, not spun: at full
    // speed a transfer can take tens of milliseconds.
    UsbResult transfer(bool in, uint8_t *data, size_t length, unsigned timeoutMs, size_t &transferred)
    {
        const Clock::time_point start = Clock::now();
        waitWhileBlocked(in, start, timeoutMs);
        const Clock::time_point onBus = Clock::now();
        UsbResult result;
        int delayUs;
        Clock::time_point busEnd;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            transferred = 0;
            result = in ? d->read(generation, data, length, transferred)
                        : d->write(generation, data, length, transferred);
            d->record(in, length, timeoutMs, result, transferred);
            delayUs = d->delayUs;
            const bool moved = result == UsbResult::Ok || transferred > 0;
            busEnd = moved ? d->pacedEnd(onBus, transferred) : onBus;
        }
        if (busEnd > onBus)
            std::this_thread::sleep_until(busEnd);
        busyWaitUntil(start + std::chrono::microseconds(delayUs));
        return result;
    }

    // Sits out what the board makes a transfer wait, in short sleeps without
    // the lock, so that the board can be changed (or unplugged) meanwhile.
    void waitWhileBlocked(bool in, Clock::time_point start, unsigned timeoutMs)
    {
        for (;;) {
            Clock::time_point until;
            {
                std::lock_guard<std::mutex> lock(d->mutex);
                until = d->waitUntil(in, generation, start, timeoutMs);
            }
            const Clock::time_point now = Clock::now();
            if (now >= until)
                return;
            // The deadline is worked out anew each round, so a change made by another thread is
            // noticed after about 2 ms instead of at the end of the time-out.
            std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(2)));
        }
    }

    std::shared_ptr<SimulatedBoard::State> d;
    int generation;
};

SimulatedBoard::SimulatedBoard() : SimulatedBoard(Config()) {}

SimulatedBoard::SimulatedBoard(const Config &config) : d(std::make_shared<State>())
{
    d->config = config;
    d->interfaceName = config.port.toStdString() + ":0";
    d->delayUs = config.delayUs;
    d->loseAt = config.loseAt;
    d->loseAtTag = config.loseAtTag;
    d->missStatusAt = config.missStatusReply;
    d->accessDenied = config.accessDenied;
    d->held = config.held;
    d->answering = config.answering;
    d->arriveAt = Clock::now() + std::chrono::milliseconds(config.arriveMs);
    d->replugDue = config.replugMs > 0;
    d->replugAt = d->arriveAt + std::chrono::milliseconds(config.replugMs);
    if (config.storeDir.isEmpty()) {
        d->tempDir = std::make_unique<QTemporaryDir>();
        d->store = d->tempDir->path();
    } else {
        d->store = config.storeDir;
        QDir().mkpath(d->store);
    }
    d->logFile.setFileName(QDir(d->store).filePath(QStringLiteral("commands.log")));
    d->logFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (config.uart) {
        d->uart = std::make_unique<SimulatedUart>();
        d->uart->powerUp();
    }
}

QString SimulatedBoard::uartPath() const
{
    return d->uart ? d->uart->path() : QString();
}

SimulatedBoard::~SimulatedBoard()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Must come before the log is closed, because an interrupted upload still writes its last line
    // there.
    d->forgetSession();
    d->logFile.close();
}

namespace {
bool parseUsbSpeed(const QString &value, SimulatedBoard::Config &config)
{
    static const QHash<QString, UsbSpeed> speeds{{QStringLiteral("low"), UsbSpeed::Low},
                                                 {QStringLiteral("full"), UsbSpeed::Full},
                                                 {QStringLiteral("high"), UsbSpeed::High}};
    if (!speeds.contains(value))
        return false;
    config.usbSpeed = speeds.value(value);
    config.pacedUsb = true;
    return true;
}
}

namespace {
bool atLeast(const QString &value, int least, int &out)
{
    bool ok = false;
    out = value.toInt(&ok);
    return ok && out >= least;
}
}

bool SimulatedBoard::parseSetting(const QString &setting, Config &config)
{
    const QStringList parts = setting.split(QLatin1Char(','));
    const QString cpu = parts.value(0).trimmed();
    // "none": a board whose information names no CPU the program knows.
    if (kCpuNames.find(cpu) == kCpuNames.end() && cpu != QLatin1String("none"))
        return false;
    Config parsed = config;
    parsed.cpuCode = cpu == QLatin1String("none") ? QString() : cpu;
    bool formatGiven = false;
    bool speedGiven = false;
    for (int i = 1; i < parts.size(); ++i) {
        const QString key = parts[i].section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = parts[i].section(QLatin1Char('='), 1).trimmed();
        bool ok = true;
        if (key == QLatin1String("emmc") && !value.isEmpty())
            parsed.emmc = value;
        else if (key == QLatin1String("busy"))
            parsed.busyPolls = value.toInt(&ok);
        else if (key == QLatin1String("reset"))
            parsed.resetMs = value.toInt(&ok);
        else if (key == QLatin1String("format")) {
            parsed.lowFormatMs = value.toInt(&ok);
            formatGiven = true;
        } else if (key == QLatin1String("delay"))
            parsed.delayUs = value.toInt(&ok);
        else if (key == QLatin1String("lose") && kOperationTags.contains(value))
            parsed.loseAtTag = value;
        else if (key == QLatin1String("lose"))
            parsed.loseAt = value.toInt(&ok);
        else if (key == QLatin1String("miss"))
            ok = atLeast(value, 1, parsed.missStatusReply);
        else if (key == QLatin1String("denied") && value.isEmpty())
            parsed.accessDenied = true;
        else if (key == QLatin1String("held") && value.isEmpty())
            parsed.held = true;
        else if (key == QLatin1String("silent") && value.isEmpty())
            parsed.answering = false;
        else if (key == QLatin1String("serial") && !value.isEmpty())
            parsed.serialNumber = value;
        else if (key == QLatin1String("line") && !value.isEmpty())
            parsed.extraInfoLines << parts[i].section(QLatin1Char('='), 1);
        else if (key == QLatin1String("arrive"))
            ok = atLeast(value, 0, parsed.arriveMs);
        else if (key == QLatin1String("replug"))
            ok = atLeast(value, 1, parsed.replugMs);
        else if (key == QLatin1String("usb"))
            ok = speedGiven = parseUsbSpeed(value, parsed);
        else if (key == QLatin1String("uart") && value.isEmpty() && !parts[i].contains(QLatin1Char('=')))
            parsed.uart = true;
        else
            return false;
        if (!ok || parsed.busyPolls < 0 || parsed.resetMs < 0 || parsed.lowFormatMs < 0
            || parsed.delayUs < 0 || parsed.loseAt < 0)
            return false;
    }
    if (speedGiven && !formatGiven)
        parsed.lowFormatMs = kPacedLowFormatMs;
    config = parsed;
    return true;
}

// The list is empty while the board is unplugged or still resetting.
std::vector<std::string> SimulatedBoard::enumerateInterfaces()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->present())
        return {};
    return {d->interfaceName};
}

std::string SimulatedBoard::interfaceName() const
{
    return d->interfaceName;
}

bool SimulatedBoard::describe(const std::string &name, UsbDeviceDescriptor &device,
                              UsbInterfaceDescriptor &interface)
{
    {
        // The lock ends with this block: the probe below locks the same mutex, which cannot be
        // taken twice by one thread.
        std::lock_guard<std::mutex> lock(d->mutex);
        if (name != d->interfaceName || !d->present())
            return false;
    }
    // Generation 0 would fail for transfers but is enough for descriptors. While it exists, the
    // probe counts as an open interface.
    SimulatedInterface probe(d, 0);
    return probe.deviceDescriptor(device) && probe.interfaceDescriptor(interface);
}

std::unique_ptr<UsbInterface> SimulatedBoard::open(const std::string &name, UsbResult *why)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    UsbResult result = UsbResult::Ok;
    if (name != d->interfaceName || !d->present())
        result = UsbResult::NoDevice;
    else if (d->accessDenied)
        result = UsbResult::AccessDenied;
    else if (d->held)
        result = UsbResult::Busy;
    if (why)
        *why = result;
    if (result != UsbResult::Ok)
        return nullptr;
    return std::make_unique<SimulatedInterface>(d, d->generation);
}

void SimulatedBoard::plug()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const bool poweredUp = !d->plugged;
    d->plugged = true;
    d->resetting = false;
    if (poweredUp && d->uart)
        d->uart->powerUp();
}

void SimulatedBoard::unplug()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Unplugging twice leaves the second call without effect.
    if (d->plugged)
        d->goAway();
}

// False during a reset as well, although the board has not been unplugged.
bool SimulatedBoard::isPlugged() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->present();
}

// `n` counts from the board's first write, not from this call: after five writes the next one is
// 6. The other functions taking an exchange number count the same way.
void SimulatedBoard::loseDeviceAtExchange(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loseAt = n;
}

void SimulatedBoard::loseDeviceBeforeReply(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loseAfter = n;
}

void SimulatedBoard::replyAtExchange(int n, const QByteArray &reply)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->replies[n] = reply;
}

// With 0 bytes the first read times out empty and the next one gets the whole reply; a negative
// value means no split.
void SimulatedBoard::splitReplyAtExchange(int n, int bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->splits[n] = bytes;
}

void SimulatedBoard::setTakingData(bool taking)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->takingData = taking;
}

void SimulatedBoard::setTransferDelayUs(int microseconds)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->delayUs = microseconds;
}

void SimulatedBoard::setTimeoutSitOutMs(int milliseconds)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->sitOutMs = milliseconds;
}

void SimulatedBoard::setAnswering(bool answering)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->answering = answering;
}

// Checked when opening; interfaces already open go on working.
void SimulatedBoard::setAccessDenied(bool denied)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->accessDenied = denied;
}

void SimulatedBoard::setHeld(bool held)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->held = held;
}

void SimulatedBoard::missStatusReply(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->missStatusAt = n;
}

QString SimulatedBoard::storeDirectory() const
{
    return d->store;
}

QString SimulatedBoard::storedFilePath(const QString &tag) const
{
    return QDir(d->store).filePath(tag);
}

// Empty for a missing file as well as for an empty one. It takes no lock, so during an upload it
// may return just a part.
QByteArray SimulatedBoard::storedFile(const QString &tag) const
{
    QFile file(storedFilePath(tag));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList SimulatedBoard::commandLog() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

// Writes to a present board, including those that timed out; reads are not counted.
int SimulatedBoard::exchangeCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->exchanges;
}

int SimulatedBoard::openInterfaces() const
{
    return d->openInterfaces;
}

std::vector<SimulatedBoard::BulkTransfer> SimulatedBoard::transfers() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return std::vector<BulkTransfer>(d->transfers.begin(), d->transfers.end());
}

// The exchange count goes on, so numbers given for faults keep their meaning.
void SimulatedBoard::clearTransfers()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->transfers.clear();
}
