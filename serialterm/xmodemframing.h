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
// The 8-bit sum of the bytes, for a receiver that asks with NAK.
quint8 checksum(const QByteArray &bytes);

// How a block's data is checked: a CRC-16 after a receiver's 'C', the
// 8-bit sum after its NAK.
enum class Check { Crc, Sum };

// One block: SOH for up to 128 data bytes, STX above, the block number and
// its complement, the data padded with 0x1A and the CRC, high byte first
// (or the one-byte sum). `data` holds at most 1024 bytes (128 with a sum);
// the number keeps its low eight bits.
QByteArray block(int number, const QByteArray &data, Check check = Check::Crc);

// YMODEM's block 0 for a file: the name (without folders), a zero byte and
// the size in decimal, zero-padded; STX only when that does not fit in 128.
QByteArray ymodemHeader(const QString &fileName, qint64 size, Check check = Check::Crc);

// The all-zero block 0 that ends a YMODEM batch.
QByteArray ymodemBatchEnd(Check check = Check::Crc);

// The request a receiver makes for a file, when `received` ends with one:
// 'C' (standing alone, not ending a word) or NAK; 0 otherwise. A receiver
// asks and then waits, so a request is the last thing it sent.
char startRequest(const QByteArray &received);

// One block as read: its number, its data, and whether it is sound (the
// number's complement and the check agree). `size` is how many bytes of
// `bytes` the block takes, 0 while more must come.
struct ReceivedBlock {
    qsizetype size = 0;
    bool sound = false;
    int number = 0;
    QByteArray data;
};
ReceivedBlock readBlock(const QByteArray &bytes, Check check);

// The name and size a YMODEM block 0 carries; an empty name ends the batch.
// The size is -1 where the block gives none.
struct YmodemHeader {
    QString name;
    qint64 size = -1;
};
YmodemHeader readYmodemHeader(const QByteArray &data);

} // namespace Xmodem
