#pragma once
// The choice of USB backend, for the window and the command line alike: the
// real USB stack, or a simulated board when TESSALINK_SIMULATED_BOARD names a
// CPU code (for example 210 or
// "4412,emmc=16G"), or several boards on one bus when it names a list
// ("210;4412,emmc=16G", on ports usb:1-1, usb:1-2, ...);
// TESSALINK_SIMULATED_BOARD_STORE names the directory where a single
// simulated board keeps what it receives, and where each of several keeps
// its own in a folder named after its port with ':' made '_' ("usb_1-2").
// "connect:SOCKET" uses the boards a tessalink-simboard serves at SOCKET,
// the same boards for every process (see SimboardClient).

#include <memory>

class UsbBackend;

std::unique_ptr<UsbBackend> usbBackendFromEnvironment();
// Makes usbBackendFromEnvironment() the default backend; false (and a word
// on stderr) when the default backend was made already.
bool useUsbBackendFromEnvironment();
