#pragma once
// The board link the rest of the program talks to: the bootloader's
// command protocol, identification, control commands and image transfer.

#include "boardlink/sha256hash.h"
#include "boardlink/tusbdevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class QIODevice;

class TUsbDevCommand : public TUsbDevice
{
    Q_OBJECT
public:
    // On the backend the program chose.
    explicit TUsbDevCommand(QObject *parent = nullptr);
    // On `backend` only (not owned; it must outlive the link), so tests and
    // several links each have their own backend.
    explicit TUsbDevCommand(UsbBackend *backend, QObject *parent = nullptr);
    ~TUsbDevCommand() override;

    bool IsBusy() override;
    virtual void RecognizeCpu(QString line);
    void SetCpuType(int type);
    void SetOsType(int type);
    int cpuTypeValue() const { return cpuType; }
    int osTypeValue() const { return osType; }
    int packetSizeValue() const { return packetSize; }

    // Safe from any thread: the operation under way, and every one asked
    // for before this call and not yet begun, end with SendFinished(false)
    // (a transfer after the packet in hand, without a message); the link
    // stays as it was otherwise, holding the board. A transfer whose data
    // are all sent still waits for the board to be idle. cancelQueued()
    // must follow on the link's thread, queued behind those operations.
    void requestCancel() { ++cancelRequests; }
    void cancelQueued();

signals:
    void SendFinished(bool);
    void SendMaxSize(int MaxSize);
    void SendCurrentPos(int Pos);
    void NewDeviceAttached(QString HwInfo);
    void CpuRecognized();
    // Every change of the CPU type, 0 included, before any CpuRecognized it brings.
    void cpuTypeSet(int type);
    // The SHA-256 (lower-case hex) of the bytes a transfer sent, once the
    // board has taken them all as the whole file; before its SendFinished.
    void sentBytesHashed(QByteArray sha256);
    // Once per cancelQueued(), when what it ended has ended.
    void operationsCancelled();

public slots:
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

private slots:
    void SendLoop();
    void slotSendFinished(bool ok);
    void WaitDevIdle();
    void HwInfoPooling(bool connected);

protected:
    void boardGreeted() override;

private:
    enum class LeaveMode { Clear, Set, Unchanged };

    void StartSend(const QString &tag, const QString &pathOrText, bool isText);
    void BeginSend(const QString &tag);
    void sendFile(const char *tag, const QString &pathOrText, bool isText, LeaveMode leave);
    void identifyBoard();
    bool refuseWhileSending(const char *busyMessage);
    void finishCommand(const QByteArray &reply, const char *success, const char *failure);
    int packetDataSize() const;
    bool sendPacket();
    void reportPosition(qint64 pos);
    bool inDataPhase() const;
    void cutTransfer();
    bool cancelling() const { return cancelRequests > 0; }
    void queueStep(void (TUsbDevCommand::*step)());
    void setUp();

    QByteArray textBuffer;
    QIODevice *source = nullptr;
    bool sending = false;
    bool leavesBootloader = false;
    int cpuType = 0;
    int osType = 5;
    int packetSize = 63;

    QByteArray packet;                 // reused for every data packet
    int progressShift = 0;             // sizes past INT_MAX reach the views scaled down
    qint64 sourceSize = 0;
    qint64 sourcePos = 0;  // bytes read and sent of the source
    Sha256Hash sentHash;   // of the bytes sent so far
    bool cutShort = false; // the board called the file complete before its end
    std::atomic<int> cancelRequests{0};
    int cancelReportsDue = 0;          // operationsCancelled() owed once the operation ends
    QElapsedTimer progressClock;       // since the last progress report
    bool identifiedOnGreeting = false; // the coming Connected(true) needs no second query
    bool refusing = false;             // a busy refusal is being announced
    // A child, so that it moves with the link to the link's thread.
    QTimer stepTimer{this};
    void (TUsbDevCommand::*queuedStep)() = nullptr;
};
