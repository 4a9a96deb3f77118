#pragma once
// Which USB backend the transport talks to. The program chooses one at
// start-up (the real USB stack, or a simulated board); tests install their
// own with setUsbBackend(). The transport never knows which it is.

#include <memory>

class UsbBackend;

using UsbBackendFactory = std::unique_ptr<UsbBackend> (*)();

// The backend in use: an installed one, else the default one, made by the
// default factory on first use; null when neither exists.
UsbBackend *usbBackend();
// Replaces the backend (not owned); null returns to the default one.
void setUsbBackend(UsbBackend *backend);
// Sets how the default backend is made; takes effect before its first use.
void setDefaultUsbBackendFactory(UsbBackendFactory factory);
