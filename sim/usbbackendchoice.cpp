#include "sim/usbbackendchoice.h"

#include "boardlink/libusbbackend.h"
#include "boardlink/usbbackendselect.h"
#include "sim/simulatedboard.h"

#include <QDebug>
#include <QDir>

std::unique_ptr<UsbBackend> usbBackendFromEnvironment()
{
    const QString setting = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD");
    if (!setting.isEmpty()) {
        SimulatedBoard::Config config;
        if (SimulatedBoard::parseSpec(setting, config)) {
            config.storeDir = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
            auto board = std::make_unique<SimulatedBoard>(config);
            qInfo().noquote() << "Simulated board" << setting << "keeps what it receives in"
                              << QDir::toNativeSeparators(board->storeDirectory());
            return board;
        }
        qWarning().noquote() << "TESSALINK_SIMULATED_BOARD not understood:" << setting
                             << "(expected a CPU code such as 210 or 4412, optionally ,emmc=16G)";
    }
    return std::make_unique<LibusbBackend>();
}

bool useUsbBackendFromEnvironment()
{
    return setDefaultUsbBackendFactory(&usbBackendFromEnvironment);
}
