#include "boardlink/boardlink.h"

#include "boardlink/tusbdevcommand.h"

BoardLink *boardLink = nullptr;

BoardLink::BoardLink(QObject *parent) : QObject(parent), command(new TUsbDevCommand), ownsLink(true)
{
    follow();
}

BoardLink::BoardLink(TUsbDevCommand *link, QObject *parent) : QObject(parent), command(link)
{
    connected = link->IsConnected();
    cpuType = link->cpuTypeValue();
    follow();
}

BoardLink::~BoardLink()
{
    command->disconnect(this);
    if (ownsLink)
        delete command;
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
    connect(command, &TUsbDevice::ReportLog, this, &BoardLink::ReportLog);
    connect(command, &TUsbDevice::accessDeniedChanged, this, &BoardLink::accessDeniedChanged);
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
}

template <typename Call> void BoardLink::forward(Call call)
{
    QMetaObject::invokeMethod(command, [link = command, call] { call(link); });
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
