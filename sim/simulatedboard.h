#pragma once
// A simulated board in the bootloader's USB download mode, behind the same
// backend interface as the real USB stack. It answers the greeting, the
// keep-alive, the identification and every command, stores what it received
// and can inject faults, so tests, benches and newcomers need no hardware.

#include "boardlink/usbbackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class SimulatedBoard : public UsbBackend
{
public:
    struct Config {
        QString cpuCode = QStringLiteral("210");   // any code of the CPU table, or "" for none
        QString emmc;                              // e.g. "16G"; no "EMMC:" line when empty
        QStringList extraInfoLines;                // further hardware-information lines
        int busyPolls = 2;                         // "0 " replies to GETINFO before "1 "
        int resetMs = 3000;                        // how long the board is away after boot/run
        QString storeDir;                          // where received files go; a temp dir when empty
        uint16_t vendorId = 0x18D1;
    };

    SimulatedBoard();
    explicit SimulatedBoard(const Config &config);
    ~SimulatedBoard() override;

    // Parses the TESSALINK_SIMULATED_BOARD form: "<cpu code>[,emmc=<size>]".
    static bool parseSpec(const QString &spec, Config &config);

    // UsbBackend
    std::vector<std::string> enumerateInterfaces() override;
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override;
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why = nullptr) override;

    // Presence.
    void plug();
    void unplug();
    bool isPlugged() const;

    // Fault injection. Exchanges are counted from 1 over every command the
    // board receives (data packets included) since construction.
    // The board goes away as exchange n is written: that write fails with
    // NoDevice and the interface leaves the enumeration until plug().
    void loseDeviceAtExchange(int n);
    // The board takes exchange n in and goes away before answering it.
    void loseDeviceBeforeReply(int n);
    // Exchange n is handled as usual but answered with `reply` instead.
    void replyAtExchange(int n, const QByteArray &reply);
    void setTransferDelayUs(int microseconds);   // busy-waited per bulk transfer
    void setAnswering(bool answering);           // false: reads time out at once
    void setAccessDenied(bool denied);           // open() refuses with AccessDenied

    // What the board received.
    QString storeDirectory() const;
    QString storedFilePath(const QString &tag) const;
    QByteArray storedFile(const QString &tag) const;
    QStringList commandLog() const;   // one line per command, data packets summarised
    int exchangeCount() const;

    // One bulk transfer as the host asked for it (the most recent ones are kept).
    struct BulkTransfer {
        bool in = false;            // true: bulk-in (read)
        size_t length = 0;          // bytes asked for
        unsigned timeoutMs = 0;     // time-out asked for
        UsbResult result = UsbResult::Ok;
        size_t transferred = 0;
    };
    std::vector<BulkTransfer> transfers() const;
    void clearTransfers();

    struct State;
private:
    std::shared_ptr<State> d;
};
