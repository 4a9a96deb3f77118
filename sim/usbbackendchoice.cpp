#include "sim/usbbackendchoice.h"

#include "boardlink/libusbbackend.h"
#include "boardlink/usbbackendselect.h"
#include "sim/simboardclient.h"
#include "sim/simulatedboard.h"
#include "sim/simulatedbus.h"
#include "settings/providedports.h"

#include <QDebug>
#include <QDir>

namespace {

// The debug UART's path goes to standard error at start, and to the
// terminal's list of ports.
void announceUart(const QString &port, const SimulatedBoard &board)
{
    if (board.uartPath().isEmpty())
        return;
    qInfo().noquote() << "Simulated board" << port << "debug UART:" << board.uartPath();
    addProvidedPort(board.uartPath());
}

// One board keeps what it receives in the store itself, as it always did;
// several keep theirs apart, each in STORE/<port as a file name>.
std::unique_ptr<UsbBackend> simulatedBackend(const QString &setting,
                                             std::vector<SimulatedBoard::Config> configs)
{
    const QString store = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
    if (configs.size() == 1) {
        configs[0].storeDir = store;
        auto board = std::make_unique<SimulatedBoard>(configs[0]);
        qInfo().noquote() << "Simulated board" << setting << "keeps what it receives in"
                          << QDir::toNativeSeparators(board->storeDirectory());
        announceUart(configs[0].port, *board);
        return board;
    }
    for (SimulatedBoard::Config &config : configs) {
        if (!store.isEmpty())
            config.storeDir = QDir(store).filePath(SimulatedBus::storeNameOf(config.port));
    }
    auto bus = std::make_unique<SimulatedBus>(configs);
    for (int i = 0; i < bus->count(); ++i) {
        qInfo().noquote() << "Simulated board" << configs[size_t(i)].port
                          << "keeps what it receives in"
                          << QDir::toNativeSeparators(bus->board(i).storeDirectory());
        announceUart(configs[size_t(i)].port, bus->board(i));
    }
    return bus;
}

} // namespace

std::unique_ptr<UsbBackend> usbBackendFromEnvironment()
{
    const QString setting = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD");
    if (setting.startsWith(QLatin1String("connect:")))
        return SimboardClient::announced(setting.mid(8));
    if (!setting.isEmpty()) {
        std::vector<SimulatedBoard::Config> configs;
        if (SimulatedBus::parseSetting(setting, configs))
            return simulatedBackend(setting, configs);
        qWarning().noquote() << "TESSALINK_SIMULATED_BOARD not understood:" << setting
                             << "(expected a CPU code such as 210 or 4412, optionally ,emmc=16G;"
                                " several boards separated by ;, or connect:SOCKET)";
    }
    return std::make_unique<LibusbBackend>();
}

bool useUsbBackendFromEnvironment()
{
    return setDefaultUsbBackendFactory(&usbBackendFromEnvironment);
}
