#pragma once
// The choice of USB backend, for the window and the command line alike: the
// real USB stack, or a simulated board when TESSALINK_SIMULATED_BOARD names a
// CPU code (for example 210 or
// "4412,emmc=16G"); TESSALINK_SIMULATED_BOARD_STORE names the directory
// where the simulated board keeps what it receives.

#include <memory>

class UsbBackend;

std::unique_ptr<UsbBackend> usbBackendFromEnvironment();
// Makes usbBackendFromEnvironment() the default backend; false (and a word
// on stderr) when the default backend was made already.
bool useUsbBackendFromEnvironment();
