/*
 * Looks the backend up at each call: an installed pointer wins, else a default built once on first
 * need and kept until exit.
 */
#include "boardlink/usbbackendselect.h"

#include "boardlink/usbbackend.h"

#include <cstdio>

namespace {
UsbBackend *installed = nullptr;
UsbBackendFactory defaultFactory = nullptr;
bool defaultMade = false;

UsbBackend *defaultBackend()
{
    // Set even if no factory exists, since the static below is initialised once only.
    defaultMade = true;
    static const std::unique_ptr<UsbBackend> chosen =
        defaultFactory ? defaultFactory() : std::unique_ptr<UsbBackend>();
    return chosen.get();
}
}

UsbBackend *usbBackend()
{
    return installed ? installed : defaultBackend();
}

void setUsbBackend(UsbBackend *backend) { installed = backend; }

bool setDefaultUsbBackendFactory(UsbBackendFactory factory)
{
    if (defaultMade && factory != defaultFactory) {
        std::fprintf(stderr, "The USB backend was chosen already: a later choice is ignored\n");
        return false;
    }
    defaultFactory = factory;
    return true;
}
