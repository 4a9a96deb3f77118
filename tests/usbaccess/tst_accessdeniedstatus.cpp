// The main window's status line tells a board we may not open apart from
// no board at all, and forgets it when the board goes.
#include "boardlink/usbbackend.h"
#include "boardlink/usbbackendselect.h"
#include "mainwindow/tmainwidget.h"

#include <QLabel>
#include <QTest>

namespace {
// One board in download mode that refuses to be opened.
class LockedBoardBackend : public UsbBackend
{
public:
    bool plugged = true;
    std::vector<std::string> enumerateInterfaces() override
    {
        return plugged ? std::vector<std::string>{"usb:1-2:0"} : std::vector<std::string>{};
    }
    bool describe(const std::string &, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        device.idVendor = 0x18D1;
        interface.bNumEndpoints = 2;
        interface.bInterfaceClass = 0xFF;
        interface.bInterfaceSubClass = 0x42;
        interface.bInterfaceProtocol = 0x03;
        return plugged;
    }
    std::unique_ptr<UsbInterface> open(const std::string &, UsbResult *why) override
    {
        if (why)
            *why = plugged ? UsbResult::AccessDenied : UsbResult::NoDevice;
        return nullptr;
    }
};
}

class TestAccessDeniedStatus : public QObject
{
    Q_OBJECT
private slots:
    void statusLineNamesTheCause()
    {
        LockedBoardBackend backend;
        setUsbBackend(&backend);
        TMainWidget window;
        window.show();
        const QString denied("Board found, but access was denied: run 'tessalink-cli udev' for the steps");
        QTRY_COMPARE_WITH_TIMEOUT(window.statusText->text(), denied, 3000);
        backend.plugged = false;
        QTRY_COMPARE_WITH_TIMEOUT(window.statusText->text(),
                                  QString("Board is not connected, or Hyperload is not in USB download mode"),
                                  3000);
        setUsbBackend(nullptr);
    }
};

QTEST_MAIN(TestAccessDeniedStatus)
#include "tst_accessdeniedstatus.moc"
