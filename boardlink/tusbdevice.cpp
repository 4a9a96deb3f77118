#include "boardlink/tusbdevice.h"

#include "boardlink/usbtransport.h"

#include <QTimerEvent>

#include <algorithm>

namespace {
const int kPollIntervalMs = 1000;
const int kReplyLength = 512;
const int kGreetings = 3;
// Long enough for several read attempts of a reply (each waits 4.6 s).
const unsigned kPromptReplyWaitMs = 30 * 1000;
} // namespace

TUsbDevice::TUsbDevice(QObject *parent) : QObject(parent)
{
    quiet = false;
    handle = nullptr;
    if (timerId == 0)
        timerId = startTimer(kPollIntervalMs);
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
    return exchange(command, reportWriteError, std::min(kPromptReplyWaitMs, usbReadWaitLimitMs()));
}

QByteArray TUsbDevice::TransferAwaitingWork(QByteArray command, bool reportWriteError)
{
    return exchange(command, reportWriteError, usbReadWaitLimitMs());
}

QByteArray TUsbDevice::exchange(const QByteArray &command, bool reportWriteError,
                                unsigned waitLimitMs)
{
    if (!handle) {
        Log(1, "USB Cable not Connected or else error");
        return QByteArray("");
    }
    if (usbWrite(handle, command.constData(), int(command.size())) < 0) {
        if (reportWriteError)
            Log(1, "Write USB Error");
        return loseBoard();
    }
    QByteArray reply(kReplyLength + 1, '\0');
    const int received = usbReadWithin(handle, reply.data(), kReplyLength, waitLimitMs);
    if (received < 0) {
        // The board is still attached but gave up answering; it is treated
        // as lost all the same, so the next tick can pick it up afresh.
        Log(1, usbLastError() == UsbResult::Timeout ? "No answer from the board" : "Read USB Error");
        return loseBoard();
    }
    reply.truncate(received);
    return reply;
}

QByteArray TUsbDevice::loseBoard()
{
    freeUsbHandle(handle);
    handle = nullptr;
    emit Connected(false);
    return QByteArray("");
}

void TUsbDevice::timerEvent(QTimerEvent *)
{
    if (!handle) {
        lookForBoard();
    } else if (!IsBusy()) {
        Transfer("GETINFO", false);
    }
}

// A receiver is told of a board only while one is held: a greeting that
// lost the board, or an identification in boardGreeted() that did, has
// already said Connected(false) and must not be followed by a stale true.
void TUsbDevice::lookForBoard()
{
    handle = findUsbDevice(isBootloaderInterface);
    noteDeniedBoard(handle ? QString() : QString::fromStdString(usbAccessDeniedInterface()));
    if (!handle)
        return;
    quiet = false;
    for (int i = 0; i < kGreetings && handle; ++i)
        Transfer("SKIPINFO", true);
    if (handle)
        boardGreeted();
    if (handle)
        emit Connected(true);
}

// Without this a board the user may not open would look exactly like no
// board at all, and the poll would find it again every second.
void TUsbDevice::noteDeniedBoard(const QString &interfaceName)
{
    if (interfaceName == deniedInterface)
        return;
    deniedInterface = interfaceName;
    if (!interfaceName.isEmpty())
        Log(1, QStringLiteral("Board found (%1), but access was denied: install the udev rules "
                              "(see README)").arg(interfaceName));
    emit accessDeniedChanged(!interfaceName.isEmpty());
}
