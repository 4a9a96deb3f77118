#pragma once
// What the rest of the program holds of the board link: one object in the
// caller's thread that forwards each command to the link and repeats what the
// link reports. Every call returns at once; results arrive as signals, in the
// order the link sent them, and the getters give the state as last reported,
// so a receiver never sees the link ahead of what it was told.
//
// The program's own link runs on a thread of its own, so a board that takes
// its time (a low format, a silent or stalled board) never freezes the window.

#include "boardlink/linkthread.h"
#include "boardlink/usbbackend.h"

#include <QObject>
#include <QString>

#include <memory>

class TUsbDevCommand;

class BoardLink : public QObject
{
    Q_OBJECT
public:
    // Makes a link of its own and runs it on a thread of its own.
    explicit BoardLink(QObject *parent = nullptr);
    // Makes a link of its own that holds only the board on `port` (see
    // TUsbDevice::pinToPort) and runs it on a thread of its own; several such
    // links, each with its own port, run side by side.
    explicit BoardLink(const QString &port, QObject *parent = nullptr);
    // Takes `link` (made without a parent, not yet used) and runs it on a
    // thread of its own, as for the program's own link.
    explicit BoardLink(std::unique_ptr<TUsbDevCommand> link, QObject *parent = nullptr);
    // Fronts a link the caller made and keeps, in the caller's thread (tests
    // and benches that poll the link by hand); it must outlive this object.
    explicit BoardLink(TUsbDevCommand *link, QObject *parent = nullptr);
    // A link on its own thread is told to stop (see requestStop()) and the
    // thread is waited for, within stopWaitMs.
    ~BoardLink() override;

    static constexpr unsigned long stopWaitMs = 5000;

    // Safe to call more than once; returns at once. The link stops for
    // good: the transfer in hand is cancelled (a board that takes no data or
    // does not answer holds nothing up), nothing more is reported from it,
    // and the board is released as the link ends, at the latest when this
    // object goes. Several links asked one after another stop side by side.
    void requestStop();

    // Why the link could not be started (no thread, or no file for its
    // events, could be had), or why it ended on its own (it ran out of
    // memory); empty while it runs. Such a link never finds a board again.
    QString startFailure() const { return failure; }

    bool IsConnected() const { return connected; }
    int cpuTypeValue() const { return cpuType; }
    // The hardware information of the board held, empty while none is.
    QString hwInfo() const { return hardwareInfo; }
    // The port the link is pinned to, empty when it takes the first board
    // (until it sees one, for a link that keeps to that board's port).
    QString pinnedPort() const { return pin; }
    // The port of the board held, empty while none is.
    QString port() const { return heldPort; }
    // The link speed of the board held, Unknown while none is.
    UsbSpeed usbSpeed() const { return speed; }
    // The link behind, for tests that inspect it; never call it from here
    // while it runs on a thread of its own. Null once stopped.
    TUsbDevCommand *link() const { return command; }
    // The thread the link runs on, or null when it runs in the caller's.
    QThread *linkThread() const { return thread; }

    // Ends the operation under way after the packet in hand, and every one
    // asked for before and not yet begun, each with SendFinished(false); the
    // board stays held and the next operation runs as usual. Until
    // cancelDone() the link may still report on what was cancelled (a low
    // format the board is doing cannot be cut short).
    void cancelOperations();
    // Between cancelOperations() and its cancelDone().
    bool isCancelling() const { return cancels > 0; }

signals:
    void Connected(bool);
    void ReportLog(int, QString);
    void SendFinished(bool);
    void SendMaxSize(int MaxSize);
    void SendCurrentPos(int Pos);
    void NewDeviceAttached(QString HwInfo);
    void CpuRecognized();
    void accessDeniedChanged(bool denied);
    // Before Connected(true) with the speed of the board found, and with
    // Unknown before Connected(false).
    void usbSpeedChanged(UsbSpeed speed);
    // A board was found on `port` but did not answer its greeting.
    void boardNotAnswering(const QString &port);
    // See TUsbDevice::portPinned; pinnedPort() says it already.
    void portPinned(const QString &port);
    // See TUsbDevice::inUseChanged.
    void inUseChanged(bool inUse);
    // See TUsbDevCommand::sentBytesHashed.
    void sentBytesHashed(QByteArray sha256);
    // Everything a cancelOperations() ended has ended, and its reports
    // have all come before this.
    void cancelDone();
    // The link ended on its own (see startFailure()): it is told first, then
    // the reason as a log line and, if a board was held, Connected(false).
    void linkFailed(const QString &reason);

public slots:
    void SetOsType(int type);
    void LowFormat();
    void Boot();
    void SendHyperload(QString HyperloadFile);
    void SendKernel(QString KernelFile);
    void SendRamdisk(QString RamdiskFile);
    void SendCmdLine(QString CmdLine);
    void SendLinuxFs(QString FsImageFile);
    void SendUserDataFs(QString UserDataFs);
    void SendCeLogo(QString LogoFile);
    void SendCeNk(QString NkFile);
    void SendLcdType(QString LcdType);
    void SendUserBin(QString UserBinFile, bool FlashIt);
    void SendAddrOfUserBin(QString Addr);
    void SendLinuxLogo(QString LogoFile);

private:
    void follow();
    void startThread();
    void stopThread();
    void threadEnded();
    template <typename Call> void forward(Call call);

    TUsbDevCommand *command = nullptr;
    LinkThread *thread = nullptr;   // not a child: it may have to outlive this object
    bool ownsLink = false;
    bool connected = false;
    int cpuType = 0;
    QString hardwareInfo;
    QString pin;
    QString heldPort;
    UsbSpeed speed = UsbSpeed::Unknown;
    bool stopAsked = false;
    QString failure;
    int cancels = 0;
};

// The one board link of the program, set by the main window right after
// creating it and before any view exists.
extern BoardLink *boardLink;

// Connects the seven board-link signals of `link` to the seven USB* receiver
// slots of `receiver`, in the fixed order.
template <typename Receiver> void connectBoardLinkSignals(BoardLink *link, Receiver *receiver)
{
    QObject::connect(link, &BoardLink::Connected, receiver, &Receiver::USBConnected);
    QObject::connect(link, &BoardLink::ReportLog, receiver, &Receiver::USBReportLog);
    QObject::connect(link, &BoardLink::SendFinished, receiver, &Receiver::USBSendFinished);
    QObject::connect(link, &BoardLink::SendMaxSize, receiver, &Receiver::USBSendMaxSize);
    QObject::connect(link, &BoardLink::SendCurrentPos, receiver, &Receiver::USBSendCurrentPos);
    QObject::connect(link, &BoardLink::NewDeviceAttached, receiver, &Receiver::USBNewDeviceAttached);
    QObject::connect(link, &BoardLink::CpuRecognized, receiver, &Receiver::CpuRecognized);
}
template <typename Receiver> void connectBoardLinkSignals(Receiver *receiver)
{
    connectBoardLinkSignals(boardLink, receiver);
}
