#include "sim/simulatedbus.h"

#include <QStringList>

SimulatedBus::SimulatedBus(std::vector<SimulatedBoard::Config> configs)
{
    for (size_t i = 0; i < configs.size(); ++i) {
        // A port that is set is kept, and a default Config already carries "usb:1-1". Several
        // boards therefore need their ports set apart or emptied, because boardOf stops at the
        // first match.
        if (configs[i].port.isEmpty())
            configs[i].port = portOf(int(i));
        boards.push_back(std::make_unique<SimulatedBoard>(configs[i]));
    }
}

bool SimulatedBus::parseSetting(const QString &setting, std::vector<SimulatedBoard::Config> &configs)
{
    std::vector<SimulatedBoard::Config> parsed;
    const QStringList entries = setting.split(QLatin1Char(';'));
    for (int i = 0; i < entries.size(); ++i) {
        SimulatedBoard::Config config;
        config.port = portOf(i);
        if (!SimulatedBoard::parseSetting(entries[i], config))
            return false;
        parsed.push_back(config);
    }
    configs = parsed;
    return true;
}

QString SimulatedBus::portOf(int index)
{
    return QStringLiteral("usb:1-%1").arg(index + 1);
}

QString SimulatedBus::storeNameOf(const QString &port)
{
    QString name = port;
    return name.replace(QLatin1Char(':'), QLatin1Char('_'));
}

std::vector<std::string> SimulatedBus::enumerateInterfaces()
{
    std::vector<std::string> names;
    for (auto &board : boards) {
        for (std::string &name : board->enumerateInterfaces())
            names.push_back(std::move(name));
    }
    return names;
}

bool SimulatedBus::describe(const std::string &name, UsbDeviceDescriptor &device,
                            UsbInterfaceDescriptor &interface)
{
    SimulatedBoard *board = boardOf(name);
    return board && board->describe(name, device, interface);
}

std::unique_ptr<UsbInterface> SimulatedBus::open(const std::string &name, UsbResult *why)
{
    if (SimulatedBoard *board = boardOf(name))
        return board->open(name, why);
    if (why)
        *why = UsbResult::NoDevice;
    return nullptr;
}

SimulatedBoard *SimulatedBus::boardOf(const std::string &name)
{
    for (auto &board : boards) {
        if (board->interfaceName() == name)
            return board.get();
    }
    return nullptr;
}
