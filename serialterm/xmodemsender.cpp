/*
 * Runs the sending side as a state machine: each byte from the device goes through answer(), which
 * picks the next thing to send, and waitFor() records what must come back and restarts the timer.
 * XMODEM goes from the start request to blocks and the end mark; YMODEM puts a header exchange
 * before the data and an empty header after it. A block stays in lastSent until the next send, so
 * a refusal repeats the same bytes. All ways out pass through finish().
 */
#include "serialterm/xmodemsender.h"

#include "serialterm/xmodemframing.h"

#include <QIODevice>

namespace {
// How often one block (or the end mark) is sent again after a NAK.
constexpr int MaxRetries = 10;
} // namespace

XmodemSender::XmodemSender(QIODevice *device, QObject *parent) : QObject(parent), device(device)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &XmodemSender::timedOut);
    connect(device, &QIODevice::readyRead, this, &XmodemSender::readAnswers);
}

void XmodemSender::setTimeouts(int start, int idle)
{
    startMs = start;
    idleMs = idle;
}

void XmodemSender::start(Protocol p, const QByteArray &bytes, const QString &name, int size)
{
    protocol = p;
    data = bytes;
    fileName = name;
    blockSize = size == 1024 ? 1024 : 128;
    offset = 0;
    pending = 0;
    blockNumber = 1;
    retries = 0;
    cancelSeen = false;
    emit progress(0, data.size());
    waitFor(State::WaitStart);
}

void XmodemSender::cancel()
{
    if (state == State::Idle)
        return;
    device->write(QByteArray(2, Xmodem::Can));
    finish(false, tr("The transfer was cancelled."));
}

void XmodemSender::readAnswers()
{
    const QByteArray got = device->readAll();
    for (const char c : got) {
        // The byte before may have ended the transfer; what is left of this batch is then dropped.
        if (state == State::Idle)
            return;
        answer(c);
    }
}

void XmodemSender::answer(char c)
{
    // Two CANs in a row are needed to cancel, so a single one caused by line noise does no harm.
    if (c == Xmodem::Can) {
        if (cancelSeen)
            finish(false, tr("The receiver cancelled the transfer."));
        cancelSeen = true;
        return;
    }
    cancelSeen = false;
    // After the start, a byte other than CAN renews the idle time. Before it, noise must not
    // extend the wait for the request.
    if (state != State::WaitStart)
        timer.start(idleMs);
    if (c == Xmodem::CrcRequest) {
        if (state == State::WaitStart && protocol == Protocol::Ymodem) {
            send(Xmodem::ymodemHeader(fileName, data.size()));
            waitFor(State::WaitHeaderAck);
        } else if (state == State::WaitStart || state == State::WaitDataStart) {
            sendNextBlock();
        } else if (state == State::WaitEndStart) {
            send(Xmodem::ymodemBatchEnd());
            waitFor(State::WaitEndAck);
        }
    } else if (c == Xmodem::Ack) {
        onAck();
    } else if (c == Xmodem::Nak) {
        onNak();
    }
}

void XmodemSender::onAck()
{
    switch (state) {
    case State::WaitHeaderAck:
        waitFor(State::WaitDataStart);
        break;
    case State::WaitBlockAck:
        // Only an acknowledgement moves the offset. Block numbers run from 255 on to 0.
        offset += pending;
        pending = 0;
        blockNumber = (blockNumber + 1) & 0xFF;
        emit progress(offset, data.size());
        sendNextBlock();
        break;
    case State::WaitEotAck:
        if (protocol == Protocol::Ymodem)
            waitFor(State::WaitEndStart);
        else
            finish(true, QString());
        break;
    case State::WaitEndAck:
        finish(true, QString());
        break;
    default:
        break;
    }
}

void XmodemSender::onNak()
{
    if (state == State::WaitBlockAck || state == State::WaitEotAck || state == State::WaitHeaderAck
        || state == State::WaitEndAck)
        resend();
}

void XmodemSender::resend()
{
    // Ten repeats are allowed; the eleventh NAK for the same bytes gives up.
    if (++retries > MaxRetries) {
        device->write(QByteArray(2, Xmodem::Can));
        finish(false, tr("The receiver refused a block %1 times.").arg(MaxRetries + 1));
        return;
    }
    device->write(lastSent);
}

void XmodemSender::sendNextBlock()
{
    const qint64 left = data.size() - offset;
    if (left == 0) {
        send(QByteArray(1, Xmodem::Eot));
        waitFor(State::WaitEotAck);
        return;
    }
    // With 1024-byte blocks, 1100 bytes go out as 1024 and then 76 padded to 128; a rest of 200
    // still takes a long block. An empty file goes straight to the end mark.
    pending = qMin<qint64>(left, left <= 128 ? 128 : blockSize);
    send(Xmodem::block(blockNumber, data.mid(offset, pending)));
    waitFor(State::WaitBlockAck);
}

void XmodemSender::send(const QByteArray &bytes)
{
    lastSent = bytes;
    // Repeats bypass this function, otherwise the count would start anew each time.
    retries = 0;
    device->write(bytes);
}

void XmodemSender::waitFor(State next)
{
    state = next;
    timer.start(state == State::WaitStart ? startMs : idleMs);
}

void XmodemSender::finish(bool ok, const QString &reason)
{
    // Set before the signal goes out, so slots already find isRunning() false.
    state = State::Idle;
    timer.stop();
    emit finished(ok, reason);
}

void XmodemSender::timedOut()
{
    if (state == State::Idle)
        return;
    device->write(QByteArray(2, Xmodem::Can));
    if (state == State::WaitStart)
        finish(false, tr("The receiver did not ask for the file within %n second(s).", nullptr, startMs / 1000));
    else
        finish(false, tr("The receiver stopped answering for %n second(s).", nullptr, idleMs / 1000));
}
