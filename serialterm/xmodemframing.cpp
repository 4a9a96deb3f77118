/*
 * Each public builder settles a payload of exactly 128 or 1024 bytes, then frame() puts the start
 * byte, number and complement before it and the CRC of the payload alone behind it.
 */
#include "serialterm/xmodemframing.h"

#include <QFileInfo>

namespace Xmodem {

namespace {

QByteArray frame(char start, int number, const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 5);
    // Number 257 goes out as 0x01 followed by 0xFE.
    const auto n = char(number & 0xFF);
    out.append(start).append(n).append(char(~n));
    out.append(payload);
    const quint16 crc = crc16(payload);
    out.append(char(crc >> 8)).append(char(crc & 0xFF));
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

QByteArray block(int number, const QByteArray &data)
{
    Q_ASSERT(data.size() <= 1024);
    const qsizetype size = data.size() <= 128 ? 128 : 1024;
    QByteArray payload = data;
    payload.append(size - data.size(), Padding);
    return frame(size == 128 ? Soh : Stx, number, payload);
}

QByteArray ymodemHeader(const QString &fileName, qint64 size)
{
    QByteArray payload = QFileInfo(fileName).fileName().toUtf8();
    payload.append('\0').append(QByteArray::number(size));
    const qsizetype blockSize = payload.size() < 128 ? 128 : 1024;
    // Leaves room for at least one closing zero byte. A payload of 127 bytes still fits the short
    // block; an over-long name is cut at 1023 bytes and takes the size with it.
    payload = payload.left(blockSize - 1);
    payload.append(blockSize - payload.size(), '\0');
    return frame(blockSize == 128 ? Soh : Stx, 0, payload);
}

QByteArray ymodemBatchEnd()
{
    return frame(Soh, 0, QByteArray(128, '\0'));
}

} // namespace Xmodem
