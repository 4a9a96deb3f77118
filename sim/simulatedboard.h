#pragma once
// A simulated board in the bootloader's USB download mode, behind the same
// backend interface as the real USB stack. It answers the greeting, the
// keep-alive, the identification and every command, stores what it received
// and can inject faults, so tests, benches and newcomers need no hardware.
//
// Replies: "SKIPINFO" "o"; "GETINFO" "1 ", or "0 Writing <tag> to flash" for
// busyPolls polls after a file; "GETHW <d>" " <line>", "o" past the last line;
// low format, "lcdt", "abin" "o"; a file announcement "O", its packets "O"
// and "o" for the one that completes the announced size; "CRVS boot " and a
// completed "rbin" make it leave (boot before answering, rbin after its "o")
// and come back after resetMs. Anything it does not understand: "x".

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
        int lowFormatMs = 0;                       // how long a low format takes before its "o"
        int delayUs = 0;                           // see setTransferDelayUs()
        int loseAt = 0;                            // see loseDeviceAtExchange(); 0: never
        QString loseAtTag;                         // goes away as "CRVS <tag>" is written; empty: never
        int missStatusReply = 0;                   // see missStatusReply(); 0: never
        bool accessDenied = false;                 // see setAccessDenied()
        bool held = false;                         // see setHeld()
        bool answering = true;                     // see setAnswering()
        QString serialNumber;                      // empty: "SIM<cpu code>"
        int arriveMs = 0;                          // absent for this long after it is made
        int replugMs = 0;                          // unplugged and plugged again this long after it arrived; 0: never
        UsbSpeed usbSpeed = UsbSpeed::High;        // the link speed the board reports
        bool pacedUsb = false;                     // transfers take as long as at usbSpeed (UsbBusTiming)
        QString storeDir;                          // where received files go; a temp dir when empty
        uint16_t vendorId = 0x18D1;
        // A debug UART on a pseudo-terminal (see SimulatedUart).
        bool uart = false;
        // The port it sits on; its one interface is "<port>:0", named as a
        // real board's is.
        QString port = QStringLiteral("usb:1-1");
    };

    SimulatedBoard();
    explicit SimulatedBoard(const Config &config);
    ~SimulatedBoard() override;

    // Parses the TESSALINK_SIMULATED_BOARD form: "<cpu code>[,emmc=<size>]"
    // ("none" for a board whose CPU line names no known CPU),
    // also ",busy=<polls>", ",reset=<ms>", ",format=<ms>", ",delay=<us>"
    // (per bulk transfer), ",lose=<exchange>" or ",lose=<tag>" (as the
    // operation "CRVS <tag>" is written), ",miss=<n>" (no reply to the n-th
    // "GETINFO"), ",denied", ",held" (another program holds it), ",silent"
    // (never answers), ",serial=<text>", ",line=<text>" (a further line of
    // hardware information, as it is), ",arrive=<ms>" (plugged in that
    // long after the start), ",replug=<ms>" (unplugged that long after it
    // arrived and plugged in again half a second later) and
    // ",usb=low|full|high" (the link's speed, with transfers paced to it, and
    // a low format of 3 s unless ",format=" says otherwise) and ",uart" (a
    // debug UART); false (config untouched) for a code outside the CPU
    // table or an unknown option.
    static bool parseSetting(const QString &setting, Config &config);

    // The name of its one interface.
    std::string interfaceName() const;
    // The pseudo-terminal of its debug UART; empty without one.
    QString uartPath() const;

    // UsbBackend
    std::vector<std::string> enumerateInterfaces() override;
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override;
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why = nullptr) override;

    // Presence.
    void plug();
    void unplug();
    bool isPlugged() const;

    // Fault injection. Exchanges are counted from 1 over every bulk-out
    // transfer that reaches the plugged board (commands and data packets)
    // since construction; a write that is lost still takes its number.
    //
    // The board goes away as exchange n is written: that write fails with
    // NoDevice and the interface leaves the enumeration until plug().
    void loseDeviceAtExchange(int n);
    // The board takes exchange n in and goes away before answering it.
    void loseDeviceBeforeReply(int n);
    // Exchange n is handled as usual but answered with `reply` instead. A
    // reply longer than a read waits on the bus: the next read gets the rest.
    void replyAtExchange(int n, const QByteArray &reply);
    // The reply to exchange n arrives in two parts: the first read of it ends
    // with a time-out after `bytes` bytes, the next read gets the rest. A
    // reply no longer than that comes whole, with the time-out and no closing
    // packet, as from a full-speed board whose reply fills its last packet.
    void splitReplyAtExchange(int n, int bytes);
    // Each bulk transfer takes at least this long, the board's own work
    // included (busy-waited; one high-speed micro-frame is 125 us).
    void setTransferDelayUs(int microseconds);
    // false: commands are still taken in, but every read reports Timeout at
    // once (without sitting out the time-out, so tests stay fast).
    void setAnswering(bool answering);
    // The n-th "GETINFO" (counted from 1 over every one the board takes) is
    // taken in and never answered, as a reply lost on the way.
    void missStatusReply(int n);
    // false: the board stops taking data; every write reports Timeout at once,
    // having moved nothing (the time-out asked is recorded as usual).
    void setTakingData(bool taking);
    void setAccessDenied(bool denied);           // open() refuses with AccessDenied
    void setHeld(bool held);                     // open() refuses with Busy
    // How long a read with nothing to come (the board silent) and a write
    // the board does not take last before they report Timeout: 0, the
    // default, at once; -1 the whole time-out asked for, as a real board;
    // otherwise the time-out asked for but at most this many milliseconds.
    // A reply the board is still working on (a low format) is always waited
    // for, within the time-out asked for, whatever this is.
    void setTimeoutSitOutMs(int milliseconds);

    // What the board received.
    QString storeDirectory() const;
    QString storedFilePath(const QString &tag) const;
    QByteArray storedFile(const QString &tag) const;
    QStringList commandLog() const;   // one line per command, data packets summarised
    int exchangeCount() const;
    // Interfaces opened and not yet closed by the host (a released board has none).
    int openInterfaces() const;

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
