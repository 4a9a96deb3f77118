#include "boardlink/tusbdevice.h"

// Placeholder so the views can be built before the board link lands.
TUsbDevice::TUsbDevice(QObject *parent) : QObject(parent) {}
TUsbDevice::~TUsbDevice() = default;
void TUsbDevice::Log(int logCatalog, QString message)
{
    if (!quiet)
        emit ReportLog(logCatalog, message);
}
bool TUsbDevice::IsConnected() const { return handle != nullptr; }
QByteArray TUsbDevice::Transfer(QByteArray, bool) { return QByteArray(""); }
bool TUsbDevice::IsBusy() { return false; }
void TUsbDevice::timerEvent(QTimerEvent *) {}
