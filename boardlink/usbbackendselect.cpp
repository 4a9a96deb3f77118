#include "boardlink/usbbackendselect.h"

#include "boardlink/usbbackend.h"

namespace {
UsbBackend *installed = nullptr;
UsbBackendFactory defaultFactory = nullptr;
}

UsbBackend *usbBackend()
{
    if (installed)
        return installed;
    static const std::unique_ptr<UsbBackend> chosen =
        defaultFactory ? defaultFactory() : std::unique_ptr<UsbBackend>();
    return chosen.get();
}

void setUsbBackend(UsbBackend *backend) { installed = backend; }

void setDefaultUsbBackendFactory(UsbBackendFactory factory) { defaultFactory = factory; }
