#pragma once
// Several simulated boards on one bus, each on a port of its own
// ("usb:1-1", "usb:1-2", ...) with its own store, faults and options, behind
// the same backend interface as the real USB stack.

#include "boardlink/usbbackend.h"
#include "sim/simulatedboard.h"

#include <QString>

#include <memory>
#include <vector>

class SimulatedBus : public UsbBackend
{
public:
    // One board per entry; an entry's empty port becomes "usb:1-<n>", n
    // counting from 1 in the list's order.
    explicit SimulatedBus(std::vector<SimulatedBoard::Config> configs);

    // Parses the TESSALINK_SIMULATED_BOARD form: board settings (see
    // SimulatedBoard::parseSetting) separated by ';', e.g. "210;4412,emmc=16G".
    // False (configs untouched) when any of them is not understood.
    static bool parseSetting(const QString &setting, std::vector<SimulatedBoard::Config> &configs);
    // The port of the n-th board of a list (from 0): "usb:1-<n + 1>".
    static QString portOf(int index);
    // A file name for a port: ':' cannot be part of a file name everywhere,
    // so it becomes '_' ("usb:1-2" keeps its files in "usb_1-2").
    static QString storeNameOf(const QString &port);

    int count() const { return int(boards.size()); }
    SimulatedBoard &board(int index) { return *boards.at(size_t(index)); }

    // UsbBackend: the boards' interfaces in the order of the list.
    std::vector<std::string> enumerateInterfaces() override;
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override;
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why = nullptr) override;

private:
    SimulatedBoard *boardOf(const std::string &name);

    std::vector<std::unique_ptr<SimulatedBoard>> boards;
};
