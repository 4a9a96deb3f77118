#include "boardlink/tusbdevcommand.h"

#include "boardlink/boardreply.h"
#include "boardlink/cputype.h"
#include "boardlink/linkthread.h"
#include "settings/imagesource.h"
#include "settings/regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The largest source the announcement's 32-bit size can carry.
constexpr qint64 largestSource = 0xFFFFFFFFLL;

// Progress reaches the views at most this often, and always at the end of the
// source: a progress bar repaints on every step it is given, and a repaint for
// each packet would let the views, not the board, set the pace of a transfer.
constexpr qint64 progressIntervalMs = 50;

// Packets are sent back to back for this long before the event loop gets its
// turn: a turn per packet would cost more than the packet at full speed, and
// this keeps commands, the poll and a stop request waiting only briefly.
constexpr qint64 sendTurnMs = 5;

// A board still writing what it received is asked again after 10 ms, then
// twice as long each time up to 200 ms: a short write costs little wait,
// and a long one is not asked hundreds of times a second.
constexpr int firstIdlePollMs = 10;
constexpr int longestIdlePollMs = 200;

// The 4412, 5250 and 3358 write different variants of some commands per target system.
const char *variantTag(int cpuType, int osType, const char *plain, const char *os1, const char *os2)
{
    if (cpuType < Cpu4412 || cpuType > Cpu3358)
        return plain;
    if (osType == 1)
        return os1;
    if (osType == 2)
        return os2;
    return plain;
}

QByteArray operationCommand(const QByteArray &tag, const QByteArray &argument = QByteArray())
{
    return QByteArray("CRVS ") + tag + ' ' + argument;
}

} // namespace

TUsbDevCommand::TUsbDevCommand(QObject *parent) : TUsbDevice(parent)
{
    setUp();
}

TUsbDevCommand::TUsbDevCommand(UsbBackend *backend, QObject *parent) : TUsbDevice(backend, parent)
{
    setUp();
}

void TUsbDevCommand::setUp()
{
    // Made before any view connects, so the link's own bookkeeping always runs first.
    connect(this, &TUsbDevCommand::SendFinished, this, &TUsbDevCommand::slotSendFinished);
    connect(this, &TUsbDevice::Connected, this, &TUsbDevCommand::HwInfoPooling);
    SetCpuType(NoCpuType);
    osType = 5;
    stepTimer.setSingleShot(true);
    stepTimer.setInterval(0);
    connect(&stepTimer, &QTimer::timeout, this, [this] {
        // What cannot be allocated ends the link's thread (see LinkThread).
        try {
            (this->*queuedStep)();
        } catch (const std::bad_alloc &) {
            if (!LinkThread::endForWantOfMemory())
                throw;
        }
    });
}

void TUsbDevCommand::queueStep(void (TUsbDevCommand::*step)(), int afterMs)
{
    if (stopRequested())
        return;
    queuedStep = step;
    stepTimer.start(afterMs);
}

TUsbDevCommand::~TUsbDevCommand()
{
    // A text source reads textBuffer, which goes before the QObject children.
    delete source;
    source = nullptr;
}

bool TUsbDevCommand::IsBusy() { return sending; }

void TUsbDevCommand::SetOsType(int type) { osType = type; }

void TUsbDevCommand::SetCpuType(int type)
{
    cpuType = type;
    if (type == NoCpuType) {
        packetSize = 63;
        emit cpuTypeSet(type);
        return;
    }
    // Set before the signal, so a receiver never sees the new type with the old size.
    const bool fullSpeedPackets = type >= Cpu210 && type <= Cpu3358 && type != Cpu2440;
    packetSize = fullSpeedPackets ? 512 : 63;
    emit cpuTypeSet(type);
    emit CpuRecognized();
}

void TUsbDevCommand::RecognizeCpu(QString line)
{
    // Every row is tried: the last match wins and each match is announced.
    for (int type : cpuTypesInLine(line))
        SetCpuType(type);
}

// ---- identification ------------------------------------------------------

void TUsbDevCommand::boardGreeted()
{
    // Identify while the board is held, before Connected(true) reaches anyone.
    leavesBootloader = false;
    identifyBoard();
    identifiedOnGreeting = IsConnected();
}

void TUsbDevCommand::HwInfoPooling(bool connected)
{
    leavesBootloader = false;
    if (!connected) {
        identifiedOnGreeting = false;
        return;
    }
    if (identifiedOnGreeting) {
        identifiedOnGreeting = false;   // this Connected(true) follows our own greeting
        return;
    }
    identifyBoard();
}

void TUsbDevCommand::identifyBoard()
{
    SetCpuType(NoCpuType);
    QString hwInfo;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QByteArray reply = Transfer(QByteArray("GETHW ") + digit, true);
        const HwInfoLine line = hwInfoLine(reply);
        if (!line.valid)
            break;
        hwInfo += line.text + QLatin1Char('\n');
        if (line.namesCpu)
            RecognizeCpu(QString::fromLatin1(replyText(reply)));
    }
    if (IsConnected())
        emit NewDeviceAttached(hwInfo);
}

// ---- common helpers ------------------------------------------------------

bool TUsbDevCommand::refuseWhileSending(const char *busyMessage)
{
    // Asked for before a cancel: it ends at once, as the one under way does.
    if (cancelling()) {
        refusing = true;
        emit SendFinished(false);
        refusing = false;
        return true;
    }
    if (!sending) {
        // Silence covers only the board leaving after a user bin was run; an
        // operation started after that must say why it fails while it is away.
        quiet = false;
        return false;
    }
    // Quiet hides the messages of a board that is leaving after a user bin
    // was sent to be run; a refusal the user caused must still say why.
    if (quiet)
        emit ReportLog(1, tr("Device busy: the board is still starting the user bin it was sent"));
    else
        Log(1, QString::fromLatin1(busyMessage));
    // The refusal must not end the operation that keeps the link busy.
    refusing = true;
    emit SendFinished(false);
    refusing = false;
    return true;
}

void TUsbDevCommand::finishCommand(const QByteArray &reply, const char *success, const char *failure)
{
    if (replyIs(reply, "o")) {
        Log(0, QString::fromLatin1(success));
        emit SendFinished(true);
    } else {
        Log(1, QString::fromLatin1(failure));
        emit SendFinished(false);
    }
}

void TUsbDevCommand::slotSendFinished(bool ok)
{
    if (refusing)
        return;
    if (!ok)
        sending = false;
    delete source;
    source = nullptr;
    // Queued, so that it follows this SendFinished wherever both go.
    for (; !sending && cancelReportsDue > 0; --cancelReportsDue)
        QMetaObject::invokeMethod(this, &TUsbDevCommand::operationsCancelled, Qt::QueuedConnection);
}

// ---- cancelling ----------------------------------------------------------

bool TUsbDevCommand::inDataPhase() const
{
    return source && stepTimer.isActive() && queuedStep == &TUsbDevCommand::SendLoop;
}

// The board is left part-way through the file; the next command it gets
// ends its data.
void TUsbDevCommand::cutTransfer()
{
    stepTimer.stop();
    emit SendFinished(false);
}

void TUsbDevCommand::cancelQueued()
{
    // Between two turns of a transfer the loop has not seen the request yet.
    if (inDataPhase())
        cutTransfer();
    --cancelRequests;
    if (sending)
        ++cancelReportsDue;
    else
        emit operationsCancelled();
}

// ---- control commands ----------------------------------------------------

void TUsbDevCommand::LowFormat()
{
    if (refuseWhileSending("Low Format error: Device busy"))
        return;
    leavesBootloader = false;
    const char *tag = variantTag(cpuType, osType, "lfmt", "fmtu", "fmtl");
    // The board answers a low format only once the flash is erased.
    finishCommand(TransferAwaitingWork(operationCommand(tag), true), "Low Format Succeeded",
                  "Low Format Failed");
}

void TUsbDevCommand::SendLcdType(QString LcdType)
{
    if (refuseWhileSending("Set LCD type error: Device busy"))
        return;
    leavesBootloader = false;
    finishCommand(Transfer(operationCommand("lcdt", LcdType.toLatin1()), true), "Set LCD-Type Succeeded",
                  "Set LCD-Type Failed");
}

void TUsbDevCommand::SendAddrOfUserBin(QString Addr)
{
    if (refuseWhileSending("Device busy now"))
        return;
    leavesBootloader = false;
    // Whole-text match: a trailing newline must not slip through as it would with "$".
    static const QRegularExpression hexDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]+")));
    if (!hexDigits.match(Addr).hasMatch()) {
        Log(1, QStringLiteral("Bad format of User-Bin's Address"));
        emit SendFinished(false);
        return;
    }
    finishCommand(Transfer(operationCommand("abin", Addr.toLatin1()), true),
                  "Set User-Bin's Address Succeeded",
                  "Set User-Bin's Address Failed");
}

void TUsbDevCommand::Boot()
{
    if (refuseWhileSending("Boot error: Device busy"))
        return;
    leavesBootloader = true;
    if (!IsConnected()) {
        Log(1, QStringLiteral("Boot Failed"));
        emit SendFinished(false);
        return;
    }
    // The board leaves the bootloader at once, so its answer may never come;
    // but a command that never reached it cannot have booted it.
    Transfer(operationCommand("boot"), false);
    if (!commandDelivered()) {
        Log(1, QStringLiteral("Boot Failed"));
        emit SendFinished(false);
        return;
    }
    Log(0, QStringLiteral("Boot Succeeded"));
    emit SendFinished(true);
}

// ---- image transfer ------------------------------------------------------

void TUsbDevCommand::sendFile(const char *tag, const QString &pathOrText, bool isText,
                              LeaveMode leave)
{
    if (refuseWhileSending("Device busy now"))
        return;
    if (leave != LeaveMode::Unchanged)
        leavesBootloader = leave == LeaveMode::Set;
    StartSend(QString::fromLatin1(tag), pathOrText, isText);
}

void TUsbDevCommand::SendHyperload(QString HyperloadFile)
{
    sendFile("spbt", HyperloadFile, false, LeaveMode::Clear);
}

void TUsbDevCommand::SendKernel(QString KernelFile)
{
    sendFile("kern", KernelFile, false, LeaveMode::Clear);
}

void TUsbDevCommand::SendRamdisk(QString RamdiskFile)
{
    sendFile("rmdk", RamdiskFile, false, LeaveMode::Unchanged);
}

void TUsbDevCommand::SendCmdLine(QString CmdLine)
{
    sendFile("cmdl", CmdLine, true, LeaveMode::Clear);
}

void TUsbDevCommand::SendLinuxFs(QString FsImageFile)
{
    sendFile(variantTag(cpuType, osType, "fsig", "ufsi", "lfsi"), FsImageFile, false,
             LeaveMode::Clear);
}

void TUsbDevCommand::SendUserDataFs(QString UserDataFs)
{
    sendFile("fuig", UserDataFs, false, LeaveMode::Clear);
}

void TUsbDevCommand::SendCeLogo(QString LogoFile)
{
    sendFile("celg", LogoFile, false, LeaveMode::Clear);
}

void TUsbDevCommand::SendCeNk(QString NkFile)
{
    sendFile("cenk", NkFile, false, LeaveMode::Clear);
}

void TUsbDevCommand::SendUserBin(QString UserBinFile, bool FlashIt)
{
    // A user bin sent to be run starts on the board, which then leaves the bootloader.
    sendFile(FlashIt ? "ubin" : "rbin", UserBinFile, false,
             FlashIt ? LeaveMode::Clear : LeaveMode::Set);
}

void TUsbDevCommand::SendLinuxLogo(QString LogoFile)
{
    sendFile("lxlg", LogoFile, false, LeaveMode::Clear);
}

void TUsbDevCommand::StartSend(const QString &tag, const QString &pathOrText, bool isText)
{
    if (isText) {
        textBuffer = pathOrText.toLatin1();
        source = new QBuffer(&textBuffer, this);
        source->open(QIODevice::ReadOnly);
    } else {
        // A pipe or a device as the image would hold the link on its open or
        // never end: only a regular file is sent, or an archive's entry.
        source = openImageSource(pathOrText).release();
        source->setParent(this);
    }
    BeginSend(tag);
}

void TUsbDevCommand::BeginSend(const QString &tag)
{
    sending = true;
    if (!source->isOpen() || source->size() == 0) {
        Log(1, QStringLiteral("Cannot open file"));
        emit SendFinished(false);
        return;
    }
    const qint64 size = source->size();
    if (size > largestSource) {
        // The announcement carries 32 bits; the board would be told a wrong size.
        Log(1, QStringLiteral("File too large for the board (4 GiB or more)"));
        emit SendFinished(false);
        return;
    }
    // Views count in int: sources past 2 GiB are reported in halves, still rising to the maximum.
    progressShift = 0;
    while ((size >> progressShift) > INT_MAX)
        ++progressShift;
    sourceSize = size;
    sourcePos = 0;
    sentHash.reset();
    cutShort = false;
    progressClock.start();
    emit SendCurrentPos(0);
    emit SendMaxSize(int(size >> progressShift));

    const QByteArray announcement = operationCommand(tag.toLatin1(), QByteArray::number(size, 16));
    if (!replyIs(Transfer(announcement, true), "O")) {
        Log(1, QStringLiteral("Data not accept by the board"));
        emit SendFinished(false);
        return;
    }
    queueStep(&TUsbDevCommand::SendLoop);
}

int TUsbDevCommand::packetDataSize() const
{
    return (cpuType == Cpu2440 || cpuType == Cpu4412) ? 65534 : packetSize - 2;
}

void TUsbDevCommand::SendLoop()
{
    QElapsedTimer turn;
    turn.start();
    while (source && !stopRequested()) {
        if (cancelling()) {
            cutTransfer();
            return;
        }
        if (!sendPacket())
            return;
        if (turn.elapsed() >= sendTurnMs) {
            queueStep(&TUsbDevCommand::SendLoop);
            return;
        }
    }
}

void TUsbDevCommand::reportPosition(qint64 pos)
{
    progressClock.start();
    emit SendCurrentPos(int(pos >> progressShift));
}

// One data packet; true when the board wants the next one.
bool TUsbDevCommand::sendPacket()
{
    // One buffer for every packet of every transfer: "A" followed by the data.
    const int dataSize = packetDataSize();
    packet.resize(1 + dataSize);
    char *bytes = packet.data();
    bytes[0] = 'A';
    // Never past the size announced, though the file grow meanwhile.
    const qint64 wanted = qMin<qint64>(dataSize, sourceSize - sourcePos);
    const qint64 got = wanted > 0 ? source->read(bytes + 1, wanted) : 0;
    if (got <= 0) {
        Log(1, QStringLiteral("Read file error"));
        emit SendFinished(false);
        return false;
    }
    packet.resize(1 + int(got));
    sentHash.addData(bytes + 1, got);
    sourcePos += got;
    const qint64 pos = sourcePos;
    const bool due = pos >= sourceSize || progressClock.elapsed() >= progressIntervalMs;

    // Positions reach the views once the board has taken the packet, so
    // they never count bytes a lost board did not get.
    const QByteArray reply = Transfer(packet, true);
    if (replyIs(reply, "O")) {
        if (due)
            reportPosition(pos);
        return true;
    }
    if (replyIs(reply, "o")) {
        // The views must see where the transfer ended, even between reports.
        reportPosition(pos);
        if (pos < sourceSize) {
            // What the board holds is not the file: the step fails, once the
            // board has finished with what it took.
            cutShort = true;
            Log(1, QStringLiteral("The board called the file complete after %1 of %2 bytes")
                       .arg(pos)
                       .arg(sourceSize));
        } else {
            emit sentBytesHashed(sentHash.hexResult());
            Log(0, QStringLiteral("Send File completed, Waitting..."));
        }
        queueStep(&TUsbDevCommand::WaitDevIdle);
    } else {
        Log(1, QStringLiteral("Data not accepted by the board"));
        emit SendFinished(false);
    }
    return false;
}

void TUsbDevCommand::WaitDevIdle()
{
    if (leavesBootloader) {
        // The board is starting what it received; it may never answer again.
        quiet = true;
        emit SendFinished(!cutShort);
    }
    const IdleStatus status = idleStatus(Transfer(QByteArray("GETINFO"), true));
    if (!status.valid) {
        endIdleWait();
        Log(1, QStringLiteral("Waitting idle bad response format"));
        emit SendFinished(false);
        return;
    }
    // The board says the same while it works: once is enough.
    if (!status.text.isEmpty() && status.text != idleWaitText)
        Log(0, QString::fromLatin1(status.text));
    idleWaitText = status.text;
    if (status.idle) {
        endIdleWait();
        sending = false;
        emit SendFinished(!cutShort);
    } else {
        queueStep(&TUsbDevCommand::WaitDevIdle,
                  std::min(firstIdlePollMs << idleWaitPolls, longestIdlePollMs));
        idleWaitPolls = std::min(idleWaitPolls + 1, 8);
    }
}

void TUsbDevCommand::endIdleWait()
{
    idleWaitPolls = 0;
    idleWaitText.clear();
}
