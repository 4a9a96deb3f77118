#pragma once
// Sends one file over XMODEM or YMODEM through any open QIODevice, driven
// by what the receiver answers: with CRC-16 when it asks with 'C', with
// 8-bit checksums when it asks with NAK.

#include "serialterm/xmodemframing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QIODevice;

class XmodemSender : public QObject
{
    Q_OBJECT
public:
    enum class Protocol { Xmodem, Ymodem };
    // What the sender waits for, for the window to say.
    enum class Waiting {
        ForStart,       // the receiver's first request
        ForHeaderAck,   // YMODEM: the file's name and size taken
        ForDataStart,   // YMODEM: the request for the data
        ForBlockAck,    // each data block taken
        ForEndAck,      // the end of the file confirmed
        ForNextFile,    // YMODEM: the request for the next file
        ForBatchEndAck, // YMODEM: the end of the batch confirmed
    };

    explicit XmodemSender(QIODevice *device, QObject *parent = nullptr);

    // Blocks of 1024 bytes when `blockSize` is 1024, else of 128; a tail
    // of up to 128 bytes always goes in a short block.
    void start(Protocol protocol, const QByteArray &data, const QString &fileName, int blockSize = 1024);
    // Stops a running transfer and tells the receiver so (CAN CAN, and
    // again a moment later).
    void cancel();
    // Sends the cancel's repeat now if it is still due: the port is about
    // to close, and the moment later would find it closed.
    void repeatCancelNow();
    bool isRunning() const { return state != State::Idle; }
    bool usesChecksums() const { return check == Xmodem::Check::Sum; }

    // Until the receiver first asks, the port's bytes are someone else's
    // (the terminal shows them and the user may still type to the board):
    // they are handed on with noticeStartRequests(), and the sender reads
    // the port itself from the first request on.
    void setSharesStart(bool shares) { sharesStart = shares; }
    bool waitsForStart() const { return state == State::WaitStart; }
    void noticeStartRequests(const QByteArray &bytes);
    // A request ('C' or NAK) the receiver made before the transfer
    // started: it is answered at once.
    void answerEarlierRequest(char request);

    // How long the receiver may take to ask for the first block, and to
    // answer at all later on.
    void setTimeouts(int startMs, int idleMs);

signals:
    void progress(qint64 sent, qint64 total);
    void finished(bool ok, const QString &reason);
    // What the receiver answered, as read from the port, for whoever else
    // keeps a record of the port's bytes.
    void received(const QByteArray &bytes);
    void waitingFor(XmodemSender::Waiting what);

private:
    enum class State {
        Idle,
        WaitStart,
        WaitHeaderAck,
        WaitDataStart,
        WaitBlockAck,
        WaitEotAck,
        WaitEndStart,
        WaitEndAck
    };

    void readAnswers();
    void answer(char c);
    void answerRequest();
    void onAck();
    void onNak();
    void onRepeatedRequest();
    void sendNextBlock();
    void send(const QByteArray &bytes);
    void resend();
    void waitFor(State next);
    void finish(bool ok, const QString &reason);
    void timedOut();
    void takeRequest(char request);
    static Waiting waitingOf(State state);

    QIODevice *device;
    QTimer timer;
    State state = State::Idle;
    Protocol protocol = Protocol::Xmodem;
    QByteArray data;
    QString fileName;
    int blockSize = 1024;
    qint64 offset = 0;  // data bytes acknowledged
    qint64 pending = 0; // data bytes in the block last sent
    int blockNumber = 1;
    QByteArray lastSent;
    QElapsedTimer sinceSent;
    int retries = 0;
    bool cancelSeen = false;
    bool answerPending = false;
    Xmodem::Check check = Xmodem::Check::Crc;
    bool sharesStart = false;
    QByteArray startTail;
    char settlingRequest = 0;
    QTimer settle;
    QTimer cancelRepeat;
    bool cancelRepeatDue = false;
    int startMs = 10000;
    int idleMs = 60000;
};
