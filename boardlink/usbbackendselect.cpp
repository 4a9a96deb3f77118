#include "boardlink/usbbackendselect.h"

#include "boardlink/libusbbackend.h"
#include "sim/simulatedboard.h"

#include <QDebug>
#include <QDir>

#include <memory>

namespace {

UsbBackend *installed = nullptr;

std::unique_ptr<UsbBackend> makeDefaultBackend()
{
    const QString spec = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD");
    if (!spec.isEmpty()) {
        SimulatedBoard::Config config;
        if (SimulatedBoard::parseSpec(spec, config)) {
            config.storeDir = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
            auto board = std::make_unique<SimulatedBoard>(config);
            qInfo().noquote() << "Simulated board" << spec << "keeps what it receives in"
                              << QDir::toNativeSeparators(board->storeDirectory());
            return board;
        }
        qWarning().noquote() << "TESSALINK_SIMULATED_BOARD not understood:" << spec
                             << "(expected a CPU code such as 210 or 4412, optionally ,emmc=16G)";
    }
    return std::make_unique<LibusbBackend>();
}

} // namespace

UsbBackend *usbBackend()
{
    if (installed)
        return installed;
    static const std::unique_ptr<UsbBackend> chosen = makeDefaultBackend();
    return chosen.get();
}

void setUsbBackend(UsbBackend *backend) { installed = backend; }
