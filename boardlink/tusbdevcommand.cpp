#include "boardlink/tusbdevcommand.h"

// Placeholder so the views can be built before the board link lands.
TUsbDevCommand *boardLink = nullptr;

TUsbDevCommand::TUsbDevCommand(QObject *parent) : TUsbDevice(parent) {}
TUsbDevCommand::~TUsbDevCommand() = default;
bool TUsbDevCommand::IsBusy() { return sending; }
void TUsbDevCommand::RecognizeCpu(QString) {}
void TUsbDevCommand::SetCpuType(int type) { cpuType = type; }
void TUsbDevCommand::SetOsType(int type) { osType = type; }
void TUsbDevCommand::LowFormat() { emit SendFinished(false); }
void TUsbDevCommand::Boot() { emit SendFinished(false); }
void TUsbDevCommand::SendHyperload(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendKernel(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendRamdisk(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendCmdLine(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendLinuxFs(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendUserDataFs(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendCeLogo(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendCeNk(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendLcdType(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendUserBin(QString, bool) { emit SendFinished(false); }
void TUsbDevCommand::SendAddrOfUserBin(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendLinuxLogo(QString) { emit SendFinished(false); }
void TUsbDevCommand::SendLoop() {}
void TUsbDevCommand::slotSendFinished(bool) {}
void TUsbDevCommand::WaitDevIdle() {}
void TUsbDevCommand::HwInfoPooling(bool) {}
void TUsbDevCommand::StartSend(const QString &, const QString &, bool) {}
void TUsbDevCommand::BeginSend(const QString &) {}

void connectBoardLinkSignals(QObject *receiver)
{
    QObject::connect(boardLink, SIGNAL(Connected(bool)), receiver, SLOT(USBConnected(bool)));
    QObject::connect(boardLink, SIGNAL(ReportLog(int, QString)), receiver,
                     SLOT(USBReportLog(int, QString)));
    QObject::connect(boardLink, SIGNAL(SendFinished(bool)), receiver, SLOT(USBSendFinished(bool)));
    QObject::connect(boardLink, SIGNAL(SendMaxSize(int)), receiver, SLOT(USBSendMaxSize(int)));
    QObject::connect(boardLink, SIGNAL(SendCurrentPos(int)), receiver, SLOT(USBSendCurrentPos(int)));
    QObject::connect(boardLink, SIGNAL(NewDeviceAttached(QString)), receiver,
                     SLOT(USBNewDeviceAttached(QString)));
    QObject::connect(boardLink, SIGNAL(CpuRecognized()), receiver, SLOT(CpuRecognized()));
}
