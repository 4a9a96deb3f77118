#pragma once
// Which USB backend a link talks to when it is not given one. The program
// chooses at start-up (the real USB stack, or a simulated board); tests may
// install their own with setUsbBackend(), or give each link its backend.
// The transport never knows which it is.

#include <memory>

class UsbBackend;

using UsbBackendFactory = std::unique_ptr<UsbBackend> (*)();

// The backend in use: an installed one, else the default one, made by the
// default factory on first use; null when neither exists.
UsbBackend *usbBackend();
// Replaces the backend (not owned); null returns to the default one.
void setUsbBackend(UsbBackend *backend);
// Sets how the default backend is made. Once the default backend exists it
// is kept for the rest of the program (links may hold interfaces it opened),
// so a factory set after that is refused: the call says so on stderr and
// returns false, and the factory set before stays in use.
bool setDefaultUsbBackendFactory(UsbBackendFactory factory);
