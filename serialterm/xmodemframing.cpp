#include "serialterm/xmodemframing.h"

#include <QFileInfo>

namespace Xmodem {

namespace {

QByteArray frame(char start, int number, const QByteArray &payload, Check check)
{
    QByteArray out;
    out.reserve(payload.size() + 5);
    const auto n = char(number & 0xFF);
    out.append(start).append(n).append(char(~n));
    out.append(payload);
    if (check == Check::Sum) {
        out.append(char(checksum(payload)));
    } else {
        const quint16 crc = crc16(payload);
        out.append(char(crc >> 8)).append(char(crc & 0xFF));
    }
    return out;
}

} // namespace

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

QByteArray block(int number, const QByteArray &data, Check check)
{
    Q_ASSERT(data.size() <= (check == Check::Sum ? 128 : 1024));
    const qsizetype size = data.size() <= 128 ? 128 : 1024;
    QByteArray payload = data;
    payload.append(size - data.size(), Padding);
    return frame(size == 128 ? Soh : Stx, number, payload, check);
}

QByteArray ymodemHeader(const QString &fileName, qint64 size, Check check)
{
    QByteArray payload = QFileInfo(fileName).fileName().toUtf8();
    payload.append('\0').append(QByteArray::number(size));
    const qsizetype blockSize = payload.size() < 128 || check == Check::Sum ? 128 : 1024;
    payload = payload.left(blockSize - 1);
    payload.append(blockSize - payload.size(), '\0');
    return frame(blockSize == 128 ? Soh : Stx, 0, payload, check);
}

QByteArray ymodemBatchEnd(Check check)
{
    return frame(Soh, 0, QByteArray(128, '\0'), check);
}

char startRequest(const QByteArray &received)
{
    if (received.isEmpty())
        return 0;
    const char last = received.back();
    if (last == Nak)
        return Nak;
    if (last != CrcRequest)
        return 0;
    const char before = received.size() > 1 ? received.at(received.size() - 2) : '\n';
    return QChar::isLetterOrNumber(uchar(before)) && before != CrcRequest ? 0 : CrcRequest;
}

ReceivedBlock readBlock(const QByteArray &bytes, Check check)
{
    ReceivedBlock block;
    if (bytes.isEmpty() || (bytes.at(0) != Soh && bytes.at(0) != Stx))
        return block;
    const qsizetype dataSize = bytes.at(0) == Soh ? 128 : 1024;
    const qsizetype checkSize = check == Check::Sum ? 1 : 2;
    const qsizetype size = 3 + dataSize + checkSize;
    if (bytes.size() < size)
        return block;
    block.size = size;
    block.number = quint8(bytes.at(1));
    block.data = bytes.mid(3, dataSize);
    const bool numbered = quint8(bytes.at(1)) == quint8(~quint8(bytes.at(2)));
    bool checked;
    if (check == Check::Sum) {
        checked = quint8(bytes.at(3 + dataSize)) == checksum(block.data);
    } else {
        const quint16 crc = crc16(block.data);
        checked = quint8(bytes.at(3 + dataSize)) == quint8(crc >> 8) && quint8(bytes.at(4 + dataSize)) == quint8(crc);
    }
    block.sound = numbered && checked;
    return block;
}

YmodemHeader readYmodemHeader(const QByteArray &data)
{
    YmodemHeader header;
    const qsizetype end = data.indexOf('\0');
    header.name = QString::fromUtf8(data.left(end < 0 ? data.size() : end));
    if (end < 0)
        return header;
    const QByteArray rest = data.mid(end + 1);
    const QByteArray sizeField = rest.left(rest.indexOf('\0') < 0 ? rest.size() : rest.indexOf('\0')).trimmed();
    bool ok = false;
    const qint64 size = sizeField.split(' ').value(0).toLongLong(&ok);
    header.size = ok && size >= 0 ? size : -1;
    return header;
}

} // namespace Xmodem
