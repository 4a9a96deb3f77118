#pragma once
// Which USB backend the program talks to. By default the libusb backend;
// a simulated board when TESSALINK_SIMULATED_BOARD names a CPU code.
// Tests install their own backend with setUsbBackend().

class UsbBackend;

// The backend in use, created on first use from the environment.
UsbBackend *usbBackend();
// Replaces the backend (not owned); null returns to the default choice.
void setUsbBackend(UsbBackend *backend);
