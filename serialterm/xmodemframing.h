#pragma once
// The blocks a file goes out in over XMODEM and YMODEM, free of any port.

#include <QByteArray>
#include <QString>

namespace Xmodem {

constexpr char Soh = 0x01; // starts a block of 128 data bytes
constexpr char Stx = 0x02; // starts a block of 1024 data bytes
constexpr char Eot = 0x04;
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr char Can = 0x18;
constexpr char CrcRequest = 'C';
constexpr char Padding = 0x1A;

// CRC-16 with polynomial 0x1021, start value 0, not reflected.
quint16 crc16(const QByteArray &bytes);

// One block: SOH for up to 128 data bytes, STX above, the block number and
// its complement, the data padded with 0x1A and the CRC, high byte first.
// `data` holds at most 1024 bytes; the number keeps its low eight bits.
QByteArray block(int number, const QByteArray &data);

// YMODEM's block 0 for a file: the name (without folders), a zero byte and
// the size in decimal, zero-padded; STX only when that does not fit in 128.
QByteArray ymodemHeader(const QString &fileName, qint64 size);

// The all-zero block 0 that ends a YMODEM batch.
QByteArray ymodemBatchEnd();

} // namespace Xmodem
