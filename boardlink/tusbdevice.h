#pragma once
// Watches the bus for a board in download mode, keeps the link alive and
// offers the one command/reply exchange the bootloader protocol rests on.

#include "boardlink/usbtransport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <string>
#include <vector>

class UsbBackend;

class TUsbDevice : public QObject
{
    Q_OBJECT
public:
    // On the backend the program chose.
    explicit TUsbDevice(QObject *parent = nullptr);
    // On `backend` only (not owned; it must outlive the link).
    explicit TUsbDevice(UsbBackend *backend, QObject *parent = nullptr);
    ~TUsbDevice() override;

    void Log(int logCatalog, QString message);
    bool IsConnected() const;
    // Commands the board answers at once (greeting, keep-alive, queries,
    // data packets) give up after a short wait, so a board that stops
    // answering cannot freeze the program for long.
    QByteArray Transfer(QByteArray command, bool reportWriteError);
    // A command the board answers only when its work is done (a low format):
    // waits the transport's full read limit.
    QByteArray TransferAwaitingWork(QByteArray command, bool reportWriteError);
    virtual bool IsBusy();
    // The link's own transport, with its wait limits.
    UsbTransport &usbTransport() { return transport; }
    // Safe from any thread, and for good: the transfer in hand is
    // cancelled, whatever the board does, the exchange ends without a word,
    // later ones fail at once without touching the bus, and no further step
    // is started. The link is to be deleted next, which releases the board.
    void requestStop()
    {
        stopping = true;
        transport.requestStop();
    }
    bool stopRequested() const { return stopping; }

    // Holds only the board on `port` (e.g. "usb:1-2.4"), whatever else is
    // attached; empty, the default, holds the first board found. Set before
    // the link is used or moved to a thread of its own.
    void pinToPort(const QString &port) { pin = port; }
    QString pinnedPort() const { return pin; }
    // Unpinned, keeps to the port of the first board it sees (held or not:
    // one it may not open, one in use, one that does not answer) from then
    // on, as if pinned there (see portPinned). Set before the link is used,
    // so that it never takes a board that another link of the program was
    // given in the meantime.
    void pinToFirstBoardSeen() { pinOnSight = true; }
    // The port of the board held, empty while none is.
    QString heldPort() const;
    // The link speed of the board held, as its bus reported it when found;
    // Unknown while none is held.
    UsbSpeed linkSpeed() const { return speed; }

signals:
    void Connected(bool);
    void ReportLog(int, QString);
    // true when a qualifying board is present that we may not open (missing
    // device permissions), false when no such board is left. Each board is
    // reported once, however many polls find it again.
    void accessDeniedChanged(bool denied);
    // The port of the board held, just before Connected(true), and empty
    // just before Connected(false).
    void heldPortChanged(const QString &port);
    // The speed of the board held, just before heldPortChanged(port), and
    // Unknown just before heldPortChanged(empty).
    void linkSpeedChanged(UsbSpeed speed);
    // The board on `port` was found but did not answer its greeting; it is
    // left alone for a while (see silentBoardRetryMs).
    void boardNotAnswering(const QString &port);
    // A link that keeps to the first board it sees saw it on `port`; from
    // now on it looks there only. Before anything is opened.
    void portPinned(const QString &port);
    // true when a qualifying board is present that another program holds
    // (it cannot be opened), false when no such board is left; each board
    // once, like accessDeniedChanged.
    void inUseChanged(bool inUse);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Runs after the greeting of a newly found board and before Connected(true)
    // is emitted; Connected(true) follows only if the board is still held then.
    virtual void boardGreeted() {}
    // Whether the command of the last exchange reached the board (the write
    // went through), whatever became of its reply.
    bool commandDelivered() const { return delivered; }

    bool quiet = false;
    int timerId = 0;
    UsbHandle *handle = nullptr;
    // How long a board that was found but did not answer its greeting is
    // left alone, unless it leaves the bus and comes back sooner.
    int silentBoardRetryMs = 60 * 1000;

private:
    UsbTransport transport;

    QByteArray exchange(const QByteArray &command, bool reportWriteError, unsigned waitLimitMs,
                        int retries = 0);
    bool dropRestOfReply();
    void dropLateReply();
    void poll(QTimerEvent *event);
    void startPolling();
    void lookForBoard();
    bool silentBoardDue() const;
    std::vector<std::string> boardsLeftAlone(const std::vector<UsbListedInterface> &present);
    void leaveAlone(const std::string &interfaceName);
    QByteArray loseBoard(bool silent = false);
    void noteDeniedBoard(const QString &interfaceName);
    void noteBoardInUse(const QString &interfaceName);
    void pinToFirstSeen(std::vector<UsbListedInterface> &present);
    std::vector<UsbListedInterface> onPinnedPort(std::vector<UsbListedInterface> present) const;
    void announceSpeed(UsbSpeed linked);

    QString pin;   // the only port looked at, or empty for any
    QString deniedInterface;   // the board last reported as denied, or empty
    QString busyInterface;     // the board last reported as in use, or empty
    bool pinOnSight = false;   // see pinToFirstBoardSeen()
    UsbSpeed speed = UsbSpeed::Unknown;
    bool delivered = false;
    bool polling = false;   // the poll ticks at its interval (after the first look)
    std::atomic<bool> stopping{false};
    bool lostInSilence = false;   // the board was dropped for not answering in time
    std::map<std::string, QDeadlineTimer> silentBoards;   // interface: when to greet it again
};
