#include "serialterm/xmodemsender.h"

#include "serialterm/xmodemframing.h"

#include <QIODevice>

namespace {
// How often one block (or the end mark) is sent again after a NAK.
constexpr int MaxRetries = 10;
// A request for the first block that arrives sooner than this after it went
// out crossed it on the line; a later one means the block never arrived.
constexpr int CrossingMs = 2000;
// How long the answer to the block that ends a batch is awaited. Receivers
// often leave right after it and purge their own line on the way out, so
// its ACK may never come; the file itself was acknowledged by then.
constexpr int EndWaitMs = 1000;
// Receivers commonly purge their input right after asking for a block, so
// an answer sent at once can be thrown away unseen; the pause lets the
// purge happen first. Asking again is handled too, but costs the
// receiver's own time-out.
constexpr int AnswerDelayMs = 50;
// The end of an XMODEM file is the one answer whose loss no later block
// reveals: a receiver leaving right after its ACK may purge that ACK. The
// EOT goes again after this long, a few times; silence after every data
// block was acknowledged means the file went.
constexpr int EotWaitMs = 3000;
constexpr int EotTries = 3;
// A request seen while the port is shared counts once nothing else has
// come for this long: a receiver asks and waits, while a 'C' in the
// board's text is followed by more of it.
constexpr int RequestSettleMs = 150;
} // namespace

XmodemSender::XmodemSender(QIODevice *device, QObject *parent) : QObject(parent), device(device)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &XmodemSender::timedOut);
    settle.setSingleShot(true);
    settle.setInterval(RequestSettleMs);
    connect(&settle, &QTimer::timeout, this, [this] {
        if (state == State::WaitStart && settlingRequest)
            takeRequest(settlingRequest);
    });
    // A receiver that purges its input after each answer can lose the
    // cancel's first pair; once it has purged, the second one reaches it.
    cancelRepeat.setSingleShot(true);
    cancelRepeat.setInterval(4 * AnswerDelayMs);
    connect(&cancelRepeat, &QTimer::timeout, this, &XmodemSender::repeatCancelNow);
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
    check = Xmodem::Check::Crc;
    startTail.clear();
    settlingRequest = 0;
    settle.stop();
    cancelRepeat.stop();
    cancelRepeatDue = false;
    if (data.isEmpty() && protocol == Protocol::Xmodem) {
        // Only a size in the header could tell the receiver; it would
        // otherwise keep no file at all.
        QMetaObject::invokeMethod(
            this, [this] { finish(false, tr("An empty file cannot be sent over XMODEM; use YMODEM.")); },
            Qt::QueuedConnection);
        state = State::WaitStart;
        return;
    }
    emit progress(0, data.size());
    waitFor(State::WaitStart);
}

void XmodemSender::cancel()
{
    if (state == State::Idle)
        return;
    device->write(QByteArray(2, Xmodem::Can));
    cancelRepeatDue = true;
    cancelRepeat.start();
    finish(false, tr("The transfer was cancelled."));
}

void XmodemSender::repeatCancelNow()
{
    if (!cancelRepeatDue)
        return;
    cancelRepeatDue = false;
    cancelRepeat.stop();
    if (state == State::Idle && device->isOpen())
        device->write(QByteArray(2, Xmodem::Can));
}

void XmodemSender::noticeStartRequests(const QByteArray &bytes)
{
    if (state != State::WaitStart || bytes.isEmpty())
        return;
    startTail = (startTail + bytes).right(2);
    settlingRequest = Xmodem::startRequest(startTail);
    if (settlingRequest)
        settle.start();
    else
        settle.stop();
}

void XmodemSender::answerEarlierRequest(char request)
{
    if (state == State::WaitStart && (request == Xmodem::CrcRequest || request == Xmodem::Nak))
        takeRequest(request);
}

// The receiver's first request decides how every block is checked.
void XmodemSender::takeRequest(char request)
{
    settle.stop();
    settlingRequest = 0;
    check = request == Xmodem::Nak ? Xmodem::Check::Sum : Xmodem::Check::Crc;
    answerPending = false;
    answerRequest();
}

void XmodemSender::readAnswers()
{
    // Between transfers the port belongs to whoever else reads it, and
    // while it is shared so it does until the receiver's first request.
    if (state == State::Idle || (sharesStart && state == State::WaitStart))
        return;
    const QByteArray got = device->readAll();
    emit received(got);
    for (const char c : got) {
        if (state == State::Idle)
            return;
        answer(c);
    }
}

void XmodemSender::answer(char c)
{
    if (c == Xmodem::Can) {
        if (cancelSeen)
            finish(false, tr("The receiver cancelled the transfer."));
        cancelSeen = true;
        return;
    }
    cancelSeen = false;
    if (state != State::WaitStart && state != State::WaitEndAck && state != State::WaitEotAck)
        timer.start(idleMs);
    // A receiver asks for the file, and in YMODEM for its data and the
    // next file, with 'C', or with NAK when it checks by sums.
    const bool asksAgain = state == State::WaitStart || state == State::WaitDataStart || state == State::WaitEndStart;
    if (c == Xmodem::CrcRequest || (c == Xmodem::Nak && asksAgain)) {
        if (state == State::WaitStart)
            check = c == Xmodem::Nak ? Xmodem::Check::Sum : Xmodem::Check::Crc;
        if (!answerPending) {
            answerPending = true;
            QTimer::singleShot(AnswerDelayMs, this, &XmodemSender::answerRequest);
        }
    } else if (c == Xmodem::Ack) {
        onAck();
    } else if (c == Xmodem::Nak) {
        onNak();
    }
}

void XmodemSender::answerRequest()
{
    answerPending = false;
    if (state == State::Idle)
        return;
    if (state == State::WaitStart && protocol == Protocol::Ymodem) {
        send(Xmodem::ymodemHeader(fileName, data.size(), check));
        waitFor(State::WaitHeaderAck);
    } else if (state == State::WaitStart || state == State::WaitDataStart) {
        sendNextBlock();
    } else if (state == State::WaitEndStart) {
        send(Xmodem::ymodemBatchEnd(check));
        waitFor(State::WaitEndAck);
    } else {
        onRepeatedRequest();
    }
}

void XmodemSender::onAck()
{
    switch (state) {
    case State::WaitHeaderAck: waitFor(State::WaitDataStart); break;
    case State::WaitBlockAck:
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
    case State::WaitEndAck: finish(true, QString()); break;
    default: break;
    }
}

void XmodemSender::onNak()
{
    if (state == State::WaitBlockAck || state == State::WaitEotAck || state == State::WaitHeaderAck
        || state == State::WaitEndAck)
        resend();
}

// A receiver that lost the answer to its request asks again.
void XmodemSender::onRepeatedRequest()
{
    const bool firstBlock = state == State::WaitBlockAck && offset == 0;
    if ((firstBlock || state == State::WaitHeaderAck || state == State::WaitEndAck)
        && sinceSent.hasExpired(CrossingMs))
        resend();
}

void XmodemSender::resend()
{
    if (++retries > MaxRetries) {
        device->write(QByteArray(2, Xmodem::Can));
        finish(false, tr("The receiver refused a block %1 times.").arg(MaxRetries + 1));
        return;
    }
    sinceSent.start();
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
    // Blocks of 1024 bytes go with a CRC only.
    const int size = check == Xmodem::Check::Sum || left <= 128 ? 128 : blockSize;
    pending = qMin<qint64>(left, size);
    send(Xmodem::block(blockNumber, data.mid(offset, pending), check));
    waitFor(State::WaitBlockAck);
}

void XmodemSender::send(const QByteArray &bytes)
{
    lastSent = bytes;
    retries = 0;
    sinceSent.start();
    device->write(bytes);
}

XmodemSender::Waiting XmodemSender::waitingOf(State state)
{
    switch (state) {
    case State::WaitHeaderAck: return Waiting::ForHeaderAck;
    case State::WaitDataStart: return Waiting::ForDataStart;
    case State::WaitBlockAck: return Waiting::ForBlockAck;
    case State::WaitEotAck: return Waiting::ForEndAck;
    case State::WaitEndStart: return Waiting::ForNextFile;
    case State::WaitEndAck: return Waiting::ForBatchEndAck;
    default: return Waiting::ForStart;
    }
}

void XmodemSender::waitFor(State next)
{
    const bool changed = next != state;
    state = next;
    if (changed)
        emit waitingFor(waitingOf(next));
    if (state == State::WaitStart)
        timer.start(startMs);
    else if (state == State::WaitEndAck)
        timer.start(qMin(idleMs, EndWaitMs));
    else if (state == State::WaitEotAck)
        timer.start(qMin(idleMs, EotWaitMs));
    else
        timer.start(idleMs);
}

void XmodemSender::finish(bool ok, const QString &reason)
{
    state = State::Idle;
    timer.stop();
    settle.stop();
    emit finished(ok, reason);
}

void XmodemSender::timedOut()
{
    if (state == State::Idle)
        return;
    if (state == State::WaitEndAck) {
        finish(true, QString());
        return;
    }
    if (state == State::WaitEotAck && retries < EotTries) {
        ++retries;
        device->write(lastSent);
        timer.start(qMin(idleMs, EotWaitMs));
        return;
    }
    if (state == State::WaitEotAck && protocol == Protocol::Xmodem) {
        finish(true, QString());
        return;
    }
    device->write(QByteArray(2, Xmodem::Can));
    if (state == State::WaitStart)
        finish(false,
               tr("The receiver did not ask for the file within %n second(s).", nullptr, startMs / 1000));
    else
        finish(false, tr("The receiver stopped answering for %n second(s).", nullptr, idleMs / 1000));
}
