#include "boardlink/boardlink.h"

#include "boardlink/tusbdevcommand.h"
#include "boardlink/usbtransport.h"

#include <QThread>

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
    : QObject(parent), command(link.release()), thread(new QThread), ownsLink(true)
{
    pin = command->pinnedPort();
    thread->setObjectName(QStringLiteral("board link"));
    // Connected before the link can say anything; its signals cross to this
    // thread queued, in the order it sent them.
    follow();
    // The link's poll and step timers go with it.
    command->moveToThread(thread);
    thread->start();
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
    command->disconnect(this);
    if (thread)
        stopThread();
    else if (ownsLink)
        delete command;
}

// The link is deleted on its own thread, as its timers and files belong
// there; deleting it frees the board's handle. A transfer in progress sees the
// stop request after the packet in hand and gives the thread back at once.
void BoardLink::stopThread()
{
    command->requestStop();
    QMetaObject::invokeMethod(
            command,
            [link = command] {
                delete link;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
    if (!thread->wait(stopWaitMs)) {
        // Reads give up within one driver transfer of the request, so only a
        // write the board does not take holds the link this long, and that
        // ends within the write bound. Waiting for it keeps the thread from
        // outliving the backend it is using.
        qWarning("The board link is finishing a write the board does not take");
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
    QMetaObject::invokeMethod(command, [link = command, call] { call(link); },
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
