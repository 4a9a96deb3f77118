#include "boardlink/tusbdevice.h"

#include "boardlink/linkthread.h"
#include "boardlink/usbtransport.h"

#include <QTimerEvent>

#include <algorithm>
#include <new>

namespace {
const int kPollIntervalMs = 1000;
// How long a read that looks for a late reply waits: a reply that is there
// comes within a micro-frame or two.
const unsigned kLateReplyWaitMs = 20;
const int kReplyLength = 512;
const int kGreetings = 3;
// Long enough for several read attempts of a reply (each waits 4.6 s).
const unsigned kPromptReplyWaitMs = 30 * 1000;
// More than any reply could hold: a board that keeps sending past this is
// not answering a command any more.
const qint64 kLongestReplyTail = 1024 * 1024;
const QByteArray kStatusPoll = QByteArrayLiteral("GETINFO");

UsbSpeed speedOf(const std::vector<UsbListedInterface> &present, const std::string &name)
{
    const auto listed = std::find_if(present.begin(), present.end(),
                                     [&](const UsbListedInterface &entry) { return entry.name == name; });
    return listed == present.end() ? UsbSpeed::Unknown : listed->device.speed;
}
} // namespace

TUsbDevice::TUsbDevice(QObject *parent) : QObject(parent)
{
    startPolling();
}

TUsbDevice::TUsbDevice(UsbBackend *backend, QObject *parent)
    : QObject(parent), transport(backend)
{
    startPolling();
}

// The first look comes at once, on the link's own thread (a timer moves
// with the link), and the poll then ticks at its interval: a board already
// attached is found without waiting for a tick.
void TUsbDevice::startPolling()
{
    if (timerId == 0)
        timerId = startTimer(0);
}

TUsbDevice::~TUsbDevice()
{
    freeUsbHandle(handle);
    handle = nullptr;
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

void TUsbDevice::Log(int logCatalog, QString message)
{
    if (!quiet)
        emit ReportLog(logCatalog, message);
}

bool TUsbDevice::IsConnected() const { return handle != nullptr; }

bool TUsbDevice::IsBusy() { return false; }

QByteArray TUsbDevice::Transfer(QByteArray command, bool reportWriteError)
{
    // A status poll asks nothing of the board but an answer: one reply lost
    // on the way is asked for again before the board counts as gone.
    const int retries = command == kStatusPoll ? 1 : 0;
    return exchange(command, reportWriteError, std::min(kPromptReplyWaitMs, transport.readWaitLimitMs()),
                    retries);
}

QByteArray TUsbDevice::TransferAwaitingWork(QByteArray command, bool reportWriteError)
{
    return exchange(command, reportWriteError, transport.readWaitLimitMs());
}

QByteArray TUsbDevice::exchange(const QByteArray &command, bool reportWriteError,
                                unsigned waitLimitMs, int retries)
{
    delivered = false;
    if (stopping)
        return QByteArray("");
    if (!handle) {
        Log(1, "USB Cable not Connected or else error");
        return QByteArray("");
    }
    // A stop cancels the transfer in hand; the link is deleted next, which
    // releases the board, and says nothing more meanwhile.
    if (transport.write(handle, command.constData(), int(command.size())) < 0) {
        if (transport.lastError() == UsbResult::Cancelled)
            return QByteArray("");
        // A board that stops taking data is as silent as one that stops answering.
        const bool stalled = transport.lastError() == UsbResult::Timeout;
        if (stalled)
            Log(1, "No answer from the board");
        else if (reportWriteError)
            Log(1, "Write USB Error");
        return loseBoard(stalled);
    }
    delivered = true;
    QByteArray reply(kReplyLength + 1, '\0');
    const int received = transport.readWithin(handle, reply.data(), kReplyLength, waitLimitMs);
    if (received < 0 && transport.lastError() == UsbResult::Cancelled)
        return QByteArray("");
    if (received < 0) {
        // The board is still attached but gave up answering; it is treated
        // as lost all the same, so the next tick can pick it up afresh.
        const bool silent = transport.lastError() == UsbResult::Timeout;
        if (silent && retries > 0 && !stopping) {
            Log(0, tr("No answer from the board: asking again"));
            const QByteArray again = exchange(command, reportWriteError, waitLimitMs, retries - 1);
            // The first answer may have come after all, as the second was
            // asked for: one of the two is still on the bus.
            if (!again.isEmpty())
                dropLateReply();
            return again;
        }
        Log(1, silent ? "No answer from the board" : "Read USB Error");
        return loseBoard(silent);
    }
    if (received == kReplyLength && !dropRestOfReply()) {
        if (transport.lastError() == UsbResult::Cancelled)
            return QByteArray("");
        Log(1, "Read USB Error");
        return loseBoard();
    }
    reply.truncate(received);
    return reply;
}

// A reply longer than one read leaves its tail waiting on the bus, and the
// next read would return that tail as the answer to the next command: every
// later reply would answer the command before it. So a read that came back
// full is followed to the end of the reply (a short packet, or nothing more
// within one attempt) and the rest is dropped. False when the board is lost.
bool TUsbDevice::dropRestOfReply()
{
    QByteArray tail(kReplyLength, '\0');
    qint64 dropped = 0;
    int received = kReplyLength;
    while (received == kReplyLength && dropped <= kLongestReplyTail) {
        received = transport.readWithin(handle, tail.data(), kReplyLength, 0);
        if (received < 0 && transport.lastError() != UsbResult::Timeout)
            return false;
        dropped += std::max(received, 0);
    }
    if (dropped > 0)
        Log(1, tr("The board's reply was longer than %1 bytes: %2 more bytes were dropped")
                   .arg(kReplyLength)
                   .arg(dropped));
    return dropped <= kLongestReplyTail;
}

QByteArray TUsbDevice::loseBoard(bool silent)
{
    lostInSilence = silent;
    freeUsbHandle(handle);
    handle = nullptr;
    speed = UsbSpeed::Unknown;
    emit linkSpeedChanged(speed);
    emit heldPortChanged(QString());
    emit Connected(false);
    return QByteArray("");
}

// What cannot be allocated ends the link's thread (see LinkThread).
void TUsbDevice::timerEvent(QTimerEvent *event)
{
    try {
        poll(event);
    } catch (const std::bad_alloc &) {
        if (!LinkThread::endForWantOfMemory())
            throw;
    }
}

void TUsbDevice::poll(QTimerEvent *event)
{
    if (!polling && timerId != 0 && event->timerId() == timerId) {
        polling = true;
        killTimer(timerId);
        timerId = startTimer(kPollIntervalMs);
    }
    if (stopping)
        return;
    if (!handle) {
        lookForBoard();
    } else if (!IsBusy()) {
        Transfer(kStatusPoll, false);
    }
}

// A receiver is told of a board only while one is held: a greeting that
// lost the board, or an identification in boardGreeted() that did, has
// already said Connected(false) and must not be followed by a stale true.
//
// The bus is listed once per look, and not at all while the backend's
// arrival and departure events say nothing changed and no board left alone
// is due for another greeting.
void TUsbDevice::lookForBoard()
{
    if (!transport.busMayHaveChanged() && !silentBoardDue())
        return;
    std::vector<UsbListedInterface> present = onPinnedPort(transport.listInterfaces());
    if (pinOnSight && pin.isEmpty())
        pinToFirstSeen(present);
    handle = transport.findDevice(present, isBootloaderInterface, boardsLeftAlone(present));
    noteDeniedBoard(handle ? QString() : QString::fromStdString(transport.accessDeniedInterface()));
    noteBoardInUse(handle ? QString() : QString::fromStdString(transport.busyInterface()));
    if (!handle)
        return;
    const std::string name = handle->name;
    quiet = false;
    lostInSilence = false;
    dropLateReply();
    for (int i = 0; i < kGreetings && handle && !stopping; ++i)
        Transfer("SKIPINFO", true);
    // A late reply that reached the bus during the greeting was taken for
    // one of its answers; the answer it displaced is still waiting.
    dropLateReply();
    if (handle && !stopping)
        boardGreeted();
    if (stopping)
        return;
    if (handle) {
        silentBoards.erase(name);
        announceSpeed(speedOf(present, name));
        emit heldPortChanged(heldPort());
        emit Connected(true);
    } else if (lostInSilence) {
        leaveAlone(name);
    }
}

// A reply the board sent after its wait had given up (or after a run that
// was stopped) waits on the bus, and would be read as the answer to the
// next command: every later reply would answer the command before it. What
// is waiting when a board is found, and after its greeting, is dropped.
void TUsbDevice::dropLateReply()
{
    if (!handle)
        return;
    const int dropped = transport.drain(handle, kLateReplyWaitMs);
    if (dropped > 0)
        Log(1, tr("A late reply of the board to an earlier command was dropped (%1 bytes)").arg(dropped));
    if (dropped < 0 && transport.lastError() != UsbResult::Cancelled) {
        Log(1, "Read USB Error");
        loseBoard();
    }
}

// A slow link makes every image take many times as long; the user can only
// tell by the clock unless told, once for each time the board is found.
void TUsbDevice::announceSpeed(UsbSpeed linked)
{
    speed = linked;
    emit linkSpeedChanged(speed);
    if (usbSpeedIsSlow(speed))
        Log(1, tr("Board connected at USB full speed: flashing will be slow; try another port or cable"));
}

// The first qualifying interface listed decides, before anything is opened:
// whatever becomes of that board, no other is ever taken by this link.
void TUsbDevice::pinToFirstSeen(std::vector<UsbListedInterface> &present)
{
    const auto seen = std::find_if(present.begin(), present.end(), [](const UsbListedInterface &listed) {
        return usbInterfaceQualifies(listed, isBootloaderInterface);
    });
    if (seen == present.end())
        return;
    pin = QString::fromStdString(usbPortName(seen->name));
    present = onPinnedPort(std::move(present));
    emit portPinned(pin);
}

// A pinned link sees nothing but its port: another board neither is held
// nor counts as denied or silent here.
std::vector<UsbListedInterface> TUsbDevice::onPinnedPort(std::vector<UsbListedInterface> present) const
{
    if (pin.isEmpty())
        return present;
    const std::string port = pin.toStdString();
    present.erase(std::remove_if(present.begin(), present.end(),
                                 [&](const UsbListedInterface &listed) {
                                     return usbPortName(listed.name) != port;
                                 }),
                  present.end());
    return present;
}

QString TUsbDevice::heldPort() const
{
    return handle ? QString::fromStdString(usbPortName(handle->name)) : QString();
}

bool TUsbDevice::silentBoardDue() const
{
    return std::any_of(silentBoards.begin(), silentBoards.end(),
                       [](const auto &board) { return board.second.hasExpired(); });
}

// A board that is attached but does not answer would be greeted again on
// every tick, and each greeting blocks for the whole read wait. It is left
// alone until it leaves the bus (a board plugged in again is a new one) or
// its retry time has come.
std::vector<std::string> TUsbDevice::boardsLeftAlone(const std::vector<UsbListedInterface> &present)
{
    std::vector<std::string> names;
    for (auto it = silentBoards.begin(); it != silentBoards.end();) {
        const bool attached = std::any_of(present.begin(), present.end(), [&](const auto &listed) {
            return listed.name == it->first;
        });
        if (!attached) {
            it = silentBoards.erase(it);
            continue;
        }
        if (!it->second.hasExpired())
            names.push_back(it->first);
        ++it;
    }
    return names;
}

void TUsbDevice::leaveAlone(const std::string &interfaceName)
{
    const bool known = silentBoards.count(interfaceName) > 0;
    silentBoards[interfaceName] = QDeadlineTimer(silentBoardRetryMs);
    if (!known)
        Log(1, tr("The board (%1) does not answer: it is greeted again when it is plugged in "
                  "again, or in a minute")
                   .arg(QString::fromStdString(interfaceName)));
    emit boardNotAnswering(QString::fromStdString(usbPortName(interfaceName)));
}

// Without this a board the user may not open would look exactly like no
// board at all, and the poll would find it again every second.
void TUsbDevice::noteDeniedBoard(const QString &interfaceName)
{
    if (interfaceName == deniedInterface)
        return;
    deniedInterface = interfaceName;
    if (!interfaceName.isEmpty())
        Log(1, QStringLiteral("Board found (%1), but access was denied: run 'tessalink-cli udev' "
                              "for the steps").arg(interfaceName));
    emit accessDeniedChanged(!interfaceName.isEmpty());
}

// Another program holding the board looks like no board at all otherwise.
void TUsbDevice::noteBoardInUse(const QString &interfaceName)
{
    if (interfaceName == busyInterface)
        return;
    busyInterface = interfaceName;
    emit inUseChanged(!interfaceName.isEmpty());
}
