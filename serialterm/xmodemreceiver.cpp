#include "serialterm/xmodemreceiver.h"

#include "serialterm/xmodemframing.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

namespace {
// How often one block may arrive damaged before the receiver gives up.
constexpr int MaxRetries = 10;
}

XmodemReceiver::XmodemReceiver(QIODevice *device, QObject *parent) : QObject(parent), device(device)
{
    askTimer.setSingleShot(true);
    idleTimer.setSingleShot(true);
    connect(&askTimer, &QTimer::timeout, this, &XmodemReceiver::ask);
    connect(&idleTimer, &QTimer::timeout, this, &XmodemReceiver::timedOut);
    connect(device, &QIODevice::readyRead, this, &XmodemReceiver::readBytes);
}

void XmodemReceiver::setTimeouts(int start, int asking, int idle)
{
    startMs = start;
    askMs = asking;
    idleMs = idle;
}

void XmodemReceiver::start(Protocol p, const QString &into)
{
    protocol = p;
    folder = into;
    buffer.clear();
    saved.clear();
    fileSize = -1;
    written = 0;
    expected = protocol == Protocol::Ymodem ? 0 : 1;
    retries = 0;
    cancelSeen = false;
    state = State::WaitFirst;
    idleTimer.start(startMs);
    // What waits on the port from before is no answer to this request.
    device->readAll();
    ask();
}

void XmodemReceiver::cancel()
{
    if (state == State::Idle)
        return;
    device->write(QByteArray(2, Xmodem::Can));
    finish(false, tr("The transfer was cancelled."));
}

void XmodemReceiver::send(char c) { device->write(QByteArray(1, c)); }

// Until a file's first block comes, the sender is asked again and again:
// it may be started after the receiver.
void XmodemReceiver::ask()
{
    if (state != State::WaitFirst && state != State::WaitHeader)
        return;
    send(Xmodem::CrcRequest);
    askTimer.start(askMs);
}

void XmodemReceiver::readBytes()
{
    if (state == State::Idle)
        return;
    const QByteArray bytes = device->readAll();
    if (bytes.isEmpty())
        return;
    emit received(bytes);
    buffer += bytes;
    if (state != State::WaitFirst)
        idleTimer.start(idleMs);
    while (state != State::Idle && handleNext()) {
    }
}

// Takes the next whole piece of the buffer; false when it must wait for
// more bytes.
bool XmodemReceiver::handleNext()
{
    if (buffer.isEmpty())
        return false;
    const char c = buffer.at(0);
    if (c == Xmodem::Can) {
        if (buffer.size() < 2)
            return false;
        if (buffer.at(1) == Xmodem::Can) {
            finish(false, tr("The sender cancelled the transfer."));
            return false;
        }
        buffer.remove(0, 1);
        return true;
    }
    if (c == Xmodem::Eot) {
        buffer.remove(0, 1);
        onEndOfFile();
        return true;
    }
    if (c == Xmodem::Soh || c == Xmodem::Stx) {
        const Xmodem::ReceivedBlock block = Xmodem::readBlock(buffer, Xmodem::Check::Crc);
        if (block.size == 0)
            return false;
        buffer.remove(0, block.size);
        if (block.sound)
            onBlock(block.number, block.data);
        else
            refuse();
        return true;
    }
    buffer.remove(0, 1); // noise between blocks
    return true;
}

void XmodemReceiver::refuse()
{
    buffer.clear();
    if (++retries > MaxRetries) {
        device->write(QByteArray(2, Xmodem::Can));
        finish(false, tr("A block arrived damaged %1 times.").arg(MaxRetries + 1));
        return;
    }
    send(Xmodem::Nak);
}

void XmodemReceiver::onBlock(int number, const QByteArray &data)
{
    retries = 0;
    askTimer.stop();
    idleTimer.start(idleMs);
    const bool header =
        protocol == Protocol::Ymodem && (state == State::WaitFirst || state == State::WaitHeader);
    if (header && number == 0)
        onHeader(data);
    else if (!header)
        onData(number, data);
    else
        refuse();
}

void XmodemReceiver::onHeader(const QByteArray &data)
{
    const Xmodem::YmodemHeader header = Xmodem::readYmodemHeader(data);
    if (header.name.isEmpty()) { // the end of the batch
        send(Xmodem::Ack);
        finish(true, QString());
        return;
    }
    if (!openFile(header.name))
        return;
    fileSize = header.size;
    expected = 1;
    state = State::WaitData;
    send(Xmodem::Ack);
    send(Xmodem::CrcRequest);
}

void XmodemReceiver::onData(int number, const QByteArray &data)
{
    if (state == State::WaitFirst) {
        const QString name =
            QDateTime::currentDateTime().toString(QStringLiteral("'xmodem-'yyyyMMdd-hhmmss'.bin'"));
        if (!openFile(name))
            return;
        fileSize = -1;
        expected = 1;
        state = State::WaitData;
    }
    if (number == (expected & 0xFF)) {
        const QByteArray kept =
            fileSize < 0 ? data : data.left(qsizetype(qBound<qint64>(0, fileSize - written, data.size())));
        if (file.write(kept) != kept.size()) {
            device->write(QByteArray(2, Xmodem::Can));
            finish(false, tr("The file %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
            return;
        }
        written += kept.size();
        ++expected;
        send(Xmodem::Ack);
        emit progress(written, fileSize);
    } else if (number == ((expected - 1) & 0xFF)) {
        // Our answer to it was lost; the sender tries again.
        send(Xmodem::Ack);
        if (protocol == Protocol::Ymodem && expected == 1)
            send(Xmodem::CrcRequest);
    } else {
        device->write(QByteArray(2, Xmodem::Can));
        finish(false, tr("The sender's blocks came out of order."));
    }
}

void XmodemReceiver::onEndOfFile()
{
    send(Xmodem::Ack);
    if (state != State::WaitData) {
        if (protocol == Protocol::Xmodem)
            finish(false, tr("The sender ended without sending a file."));
        return;
    }
    const QString path = file.fileName();
    closeFile();
    emit fileSaved(path, written);
    if (protocol == Protocol::Xmodem) {
        finish(true, QString());
        return;
    }
    state = State::WaitHeader;
    expected = 0;
    ask();
}

bool XmodemReceiver::openFile(const QString &offered)
{
    file.setFileName(QDir(folder).filePath(fileNameFor(offered, folder)));
    // NewOnly: a file that appeared meanwhile is not written over either.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        device->write(QByteArray(2, Xmodem::Can));
        finish(false, tr("The file %1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        return false;
    }
    written = 0;
    emit fileStarted(file.fileName(), -1);
    return true;
}

void XmodemReceiver::closeFile()
{
    file.close();
    saved.append(file.fileName());
}

void XmodemReceiver::timedOut()
{
    if (state == State::Idle)
        return;
    device->write(QByteArray(2, Xmodem::Can));
    if (state == State::WaitFirst)
        finish(false, tr("The sender did not start within %n second(s).", nullptr, startMs / 1000));
    else
        finish(false, tr("The sender stopped sending for %n second(s).", nullptr, idleMs / 1000));
}

void XmodemReceiver::finish(bool ok, const QString &reason)
{
    state = State::Idle;
    askTimer.stop();
    idleTimer.stop();
    QString why = reason;
    if (file.isOpen()) {
        const QString path = file.fileName();
        file.close();
        why += QLatin1Char(' ')
               + tr("What came of %1 (%2 bytes) is kept.").arg(QDir::toNativeSeparators(path)).arg(written);
    }
    emit finished(ok, why);
}

QString XmodemReceiver::fileNameFor(const QString &offered, const QString &folder)
{
    QString name = offered;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
#ifdef Q_OS_WIN
        if (QStringLiteral("<>:\"|?*").contains(c)) {
            clean.append(QLatin1Char('_'));
            continue;
        }
#endif
        clean.append(c);
    }
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("received.bin");
    const QDir dir(folder);
    const QFileInfo info(clean);
    const QString base = clean.startsWith(QLatin1Char('.')) ? clean : info.completeBaseName();
    const QString suffix = clean.startsWith(QLatin1Char('.')) || info.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + info.suffix();
    QString candidate = clean;
    for (int n = 1;
         QFileInfo(dir.filePath(candidate)).exists() || QFileInfo(dir.filePath(candidate)).isSymLink(); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return candidate;
}
