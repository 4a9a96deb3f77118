#include "boardlink/boardlink.h"

#include "boardlink/linkresources.h"
#include "boardlink/linkthread.h"
#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbtransport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <new>

BoardLink *boardLink = nullptr;

BoardLink::BoardLink(QObject *parent) : BoardLink(std::make_unique<TUsbDevCommand>(), parent) {}

namespace {
std::unique_ptr<TUsbDevCommand> pinnedLink(const QString &port)
{
    auto link = std::make_unique<TUsbDevCommand>();
    link->pinToPort(port);
    return link;
}
} // namespace

BoardLink::BoardLink(const QString &port, QObject *parent) : BoardLink(pinnedLink(port), parent) {}

BoardLink::BoardLink(std::unique_ptr<TUsbDevCommand> link, QObject *parent)
    : QObject(parent), command(link.release()), thread(new LinkThread), ownsLink(true)
{
    pin = command->pinnedPort();
    thread->setObjectName(QStringLiteral("board link"));
    // Connected before the link can say anything; its signals cross to this
    // thread queued, in the order it sent them.
    follow();
    startThread();
}

// A thread whose event loop cannot get its file descriptors ends the whole
// process, and one that cannot be made at all leaves the link silent: the
// user would be told no board is there while one is. The link then never
// starts, and says why. A thread takes its descriptors as it starts, so the
// next link looks only once this one's thread has them.
void BoardLink::startThread()
{
    failure = linkResourcesMissing();
    if (failure.isEmpty()) {
        auto started = std::make_shared<QSemaphore>();
        const QMetaObject::Connection waiting = connect(
            thread, &QThread::started, thread, [started] { started->release(); }, Qt::DirectConnection);
        thread->start();
        if (thread->isRunning())
            started->tryAcquire(1, int(stopWaitMs));
        disconnect(waiting);
        if (thread->isRunning()) {
            command->moveToThread(thread);   // its poll and step timers go with it
            connect(thread, &QThread::finished, this, &BoardLink::threadEnded, Qt::QueuedConnection);
        } else
            failure = QCoreApplication::translate(
                "BoardLink", "No board link could be started: no thread could be made (too "
                             "little memory, or too many threads)");
    }
    if (failure.isEmpty())
        return;
    command->requestStop();
    delete thread;
    thread = nullptr;
}

BoardLink::BoardLink(TUsbDevCommand *link, QObject *parent) : QObject(parent), command(link)
{
    connected = link->IsConnected();
    cpuType = link->cpuTypeValue();
    pin = link->pinnedPort();
    heldPort = link->heldPort();
    speed = link->linkSpeed();
    follow();
}

BoardLink::~BoardLink()
{
    if (thread) {
        stopThread();
        return;
    }
    command->disconnect(this);
    if (ownsLink)
        delete command;
}

// The link is deleted on its own thread, as its timers and files belong
// there; deleting it frees the board's handle. The transfer in hand is
// cancelled, so the thread is given back at once.
void BoardLink::requestStop()
{
    if (stopAsked || !thread)
        return;
    stopAsked = true;
    command->disconnect(this);
    command->requestStop();
    QMetaObject::invokeMethod(
            command,
            [link = command] {
                delete link;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
    // Gone on its thread any time from now: nothing here may reach it again.
    command = nullptr;
}

// Only a stop ends the thread, unless the link ran out of memory there.
// What it did then is not known; it is left as it is and told nothing more.
void BoardLink::threadEnded()
{
    if (stopAsked || !thread->ranOutOfMemory())
        return;
    stopAsked = true;
    command->disconnect(this);
    command = nullptr;
    failure = QCoreApplication::translate("BoardLink", "The board link ran out of memory (see ulimit -v)");
    const bool held = connected;
    connected = false;
    hardwareInfo.clear();
    heldPort.clear();
    emit linkFailed(failure);
    emit ReportLog(1, failure);
    if (held)
        emit Connected(false);
}

void BoardLink::stopThread()
{
    requestStop();
    if (!thread->wait(stopWaitMs)) {
        // Only a backend that cannot cancel a transfer holds the link this
        // long, and its writes end within the write bound. Waiting for it
        // keeps the thread from outliving the backend it is using.
        qWarning("The board link is finishing a transfer it could not cancel");
        if (!thread->wait(kUsbDefaultWriteWaitLimitMs + stopWaitMs)) {
            qWarning("The board link did not stop");
            return;
        }
    }
    delete thread;
}

// The state is updated before the signal is repeated, so a receiver that asks
// in its slot gets the state the signal speaks of.
void BoardLink::follow()
{
    connect(command, &TUsbDevice::Connected, this, [this](bool on) {
        connected = on;
        if (!on)
            hardwareInfo.clear();
        emit Connected(on);
    });
    connect(command, &TUsbDevice::heldPortChanged, this, [this](const QString &port) { heldPort = port; });
    connect(command, &TUsbDevice::linkSpeedChanged, this, [this](UsbSpeed linked) {
        speed = linked;
        emit usbSpeedChanged(linked);
    });
    connect(command, &TUsbDevice::ReportLog, this, &BoardLink::ReportLog);
    connect(command, &TUsbDevice::accessDeniedChanged, this, &BoardLink::accessDeniedChanged);
    connect(command, &TUsbDevice::boardNotAnswering, this, &BoardLink::boardNotAnswering);
    connect(command, &TUsbDevice::portPinned, this, [this](const QString &port) {
        pin = port;
        emit portPinned(port);
    });
    connect(command, &TUsbDevice::inUseChanged, this, &BoardLink::inUseChanged);
    connect(command, &TUsbDevCommand::SendFinished, this, &BoardLink::SendFinished);
    connect(command, &TUsbDevCommand::SendMaxSize, this, &BoardLink::SendMaxSize);
    connect(command, &TUsbDevCommand::SendCurrentPos, this, &BoardLink::SendCurrentPos);
    connect(command, &TUsbDevCommand::NewDeviceAttached, this, [this](const QString &info) {
        hardwareInfo = info;
        emit NewDeviceAttached(info);
    });
    // The link keeps the type of the last board until the next one is
    // identified; the type travels with its own signal, so it is right here
    // even when the link has moved on since.
    connect(command, &TUsbDevCommand::cpuTypeSet, this, [this](int type) { cpuType = type; });
    connect(command, &TUsbDevCommand::CpuRecognized, this, &BoardLink::CpuRecognized);
    connect(command, &TUsbDevCommand::sentBytesHashed, this, &BoardLink::sentBytesHashed);
    connect(command, &TUsbDevCommand::operationsCancelled, this, [this] {
        --cancels;
        emit cancelDone();
    });
}

void BoardLink::cancelOperations()
{
    if (!command)
        return;   // stopped for good: there is nothing left to cancel
    ++cancels;
    // Seen at once by a transfer under way; the rest is queued behind what
    // was asked before, even for a link in this thread, whose transfer may
    // be the very caller.
    command->requestCancel();
    QMetaObject::invokeMethod(
        command, [link = command] { link->cancelQueued(); }, Qt::QueuedConnection);
}

// On the link's own thread every command is queued behind what the link is
// doing; a link in the caller's thread runs it at once, as it always did.
template <typename Call> void BoardLink::forward(Call call)
{
    if (!command)
        return;   // stopped
    QMetaObject::invokeMethod(
        command,
        [link = command, call] {
            // What cannot be allocated ends the link's thread (see LinkThread).
            try {
                call(link);
            } catch (const std::bad_alloc &) {
                if (!LinkThread::endForWantOfMemory())
                    throw;
            }
        },
        thread ? Qt::QueuedConnection : Qt::DirectConnection);
}

void BoardLink::SetOsType(int type) { forward([type](TUsbDevCommand *l) { l->SetOsType(type); }); }
void BoardLink::LowFormat() { forward([](TUsbDevCommand *l) { l->LowFormat(); }); }
void BoardLink::Boot() { forward([](TUsbDevCommand *l) { l->Boot(); }); }
void BoardLink::SendHyperload(QString f) { forward([f](TUsbDevCommand *l) { l->SendHyperload(f); }); }
void BoardLink::SendKernel(QString f) { forward([f](TUsbDevCommand *l) { l->SendKernel(f); }); }
void BoardLink::SendRamdisk(QString f) { forward([f](TUsbDevCommand *l) { l->SendRamdisk(f); }); }
void BoardLink::SendCmdLine(QString t) { forward([t](TUsbDevCommand *l) { l->SendCmdLine(t); }); }
void BoardLink::SendLinuxFs(QString f) { forward([f](TUsbDevCommand *l) { l->SendLinuxFs(f); }); }
void BoardLink::SendUserDataFs(QString f) { forward([f](TUsbDevCommand *l) { l->SendUserDataFs(f); }); }
void BoardLink::SendCeLogo(QString f) { forward([f](TUsbDevCommand *l) { l->SendCeLogo(f); }); }
void BoardLink::SendCeNk(QString f) { forward([f](TUsbDevCommand *l) { l->SendCeNk(f); }); }
void BoardLink::SendLcdType(QString t) { forward([t](TUsbDevCommand *l) { l->SendLcdType(t); }); }
void BoardLink::SendUserBin(QString f, bool flashIt)
{
    forward([f, flashIt](TUsbDevCommand *l) { l->SendUserBin(f, flashIt); });
}
void BoardLink::SendAddrOfUserBin(QString a) { forward([a](TUsbDevCommand *l) { l->SendAddrOfUserBin(a); }); }
void BoardLink::SendLinuxLogo(QString f) { forward([f](TUsbDevCommand *l) { l->SendLinuxLogo(f); }); }
