#include "boardlink/usbbackendselect.h"

// Placeholder until the backends land.
static UsbBackend *installed = nullptr;

UsbBackend *usbBackend() { return installed; }
void setUsbBackend(UsbBackend *backend) { installed = backend; }
