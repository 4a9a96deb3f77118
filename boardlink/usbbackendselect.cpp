#include "boardlink/usbbackendselect.h"

#include "boardlink/usbbackend.h"

#include <atomic>
#include <cstdio>
#include <mutex>

// Every link asks for the backend from its own thread, and the program
// (or a test) may set it from another: the choice is guarded, and the
// default backend is made once, under the same lock as the factory it uses.
namespace {
std::atomic<UsbBackend *> installed{nullptr};
std::mutex choiceMutex;
UsbBackendFactory defaultFactory = nullptr;
bool defaultMade = false;
std::unique_ptr<UsbBackend> chosen;

UsbBackend *defaultBackend()
{
    std::lock_guard<std::mutex> lock(choiceMutex);
    if (!defaultMade) {
        defaultMade = true;
        if (defaultFactory)
            chosen = defaultFactory();
    }
    return chosen.get();
}
}

UsbBackend *usbBackend()
{
    UsbBackend *backend = installed.load();
    return backend ? backend : defaultBackend();
}

void setUsbBackend(UsbBackend *backend) { installed.store(backend); }

bool setDefaultUsbBackendFactory(UsbBackendFactory factory)
{
    std::lock_guard<std::mutex> lock(choiceMutex);
    if (defaultMade && factory != defaultFactory) {
        std::fprintf(stderr, "The USB backend was chosen already: a later choice is ignored\n");
        return false;
    }
    defaultFactory = factory;
    return true;
}
