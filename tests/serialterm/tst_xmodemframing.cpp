/*
 * Checks the bytes of XMODEM and YMODEM packets in memory, without a device or an event loop. The
 * functions ending in _data list inputs with the bytes expected, and Qt Test runs the matching
 * test once per row. A packet is taken apart as three lead bytes, a payload filled up to 128 or
 * 1024 bytes and two CRC bytes. The packet tests compute the expected CRC with crc16 itself, so
 * they rest on the fixed values in the crc rows.
 */
#include "serialterm/xmodemframing.h"

#include <QTest>

class TestXmodemFraming : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void block_data();
    void block();
    void ymodemHeader_data();
    void ymodemHeader();
    void batchEnd();
};

void TestXmodemFraming::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    // 0x31C3 is the published check value for a CRC that starts at zero with no final inversion,
    // which is also why empty and all-zero input give 0.
    QTest::newRow("check string") << QByteArray("123456789") << 0x31C3;
    QTest::newRow("empty") << QByteArray() << 0x0000;
    QTest::newRow("A") << QByteArray("A") << 0x58E5;
    QTest::newRow("128 zeros") << QByteArray(128, '\0') << 0x0000;
}

void TestXmodemFraming::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QCOMPARE(int(Xmodem::crc16(bytes)), crc);
}

void TestXmodemFraming::block_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<char>("start");
    QTest::addColumn<int>("wireNumber");
    QTest::addColumn<int>("payloadSize");
    QTest::newRow("one byte") << 1 << QByteArray("x") << Xmodem::Soh << 1 << 128;
    QTest::newRow("full 128") << 2 << QByteArray(128, 'a') << Xmodem::Soh << 2 << 128;
    QTest::newRow("129 takes 1K") << 3 << QByteArray(129, 'b') << Xmodem::Stx << 3 << 1024;
    QTest::newRow("full 1K") << 255 << QByteArray(1024, 'c') << Xmodem::Stx << 255 << 1024;
    // The number has one byte on the wire, so 256 goes out as 0 and 257 as 1.
    QTest::newRow("256 wraps to 0") << 256 << QByteArray("y") << Xmodem::Soh << 0 << 128;
    QTest::newRow("257 wraps to 1") << 257 << QByteArray("z") << Xmodem::Soh << 1 << 128;
}

void TestXmodemFraming::block()
{
    QFETCH(int, number);
    QFETCH(QByteArray, data);
    QFETCH(char, start);
    QFETCH(int, wireNumber);
    QFETCH(int, payloadSize);
    const QByteArray b = Xmodem::block(number, data);
    QCOMPARE(b.size(), payloadSize + 5);
    QCOMPARE(b.at(0), start);
    QCOMPARE(quint8(b.at(1)), quint8(wireNumber));
    // The complement lets a receiver detect a damaged number: block 257 carries 1 and then 254.
    QCOMPARE(quint8(b.at(2)), quint8(255 - wireNumber));
    const QByteArray payload = b.mid(3, payloadSize);
    QCOMPARE(payload.left(data.size()), data);
    QCOMPARE(payload.mid(data.size()), QByteArray(payloadSize - data.size(), Xmodem::Padding));
    const quint16 crc = Xmodem::crc16(payload);
    QCOMPARE(quint8(b.at(b.size() - 2)), quint8(crc >> 8));
    QCOMPARE(quint8(b.at(b.size() - 1)), quint8(crc & 0xFF));
}

void TestXmodemFraming::ymodemHeader_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<char>("start");
    // The length 14 (9 + 1 + 4) keeps the zero byte inside the array, and the split literal stops
    // "\0" and "10" from being read as one octal escape.
    QTest::newRow("plain") << "image.bin" << qint64(1025) << QByteArray("image.bin\0" "1025", 14) << Xmodem::Soh;
    QTest::newRow("folders left out") << "/tmp/some dir/app.hex" << qint64(0) << QByteArray("app.hex\0" "0", 9)
                                      << Xmodem::Soh;
    QTest::newRow("3 MiB") << "big" << qint64(3 << 20) << QByteArray("big\0" "3145728", 11) << Xmodem::Soh;
    // 200 name bytes, a zero and one digit make 202, too many for a 128-byte payload.
    const QString longName(200, 'n');
    QTest::newRow("long name takes 1K") << longName << qint64(7) << (longName.toUtf8() + QByteArray("\0" "7", 2))
                                        << Xmodem::Stx;
}

void TestXmodemFraming::ymodemHeader()
{
    QFETCH(QString, fileName);
    QFETCH(qint64, size);
    QFETCH(QByteArray, content);
    QFETCH(char, start);
    const QByteArray b = Xmodem::ymodemHeader(fileName, size);
    const int payloadSize = start == Xmodem::Soh ? 128 : 1024;
    QCOMPARE(b.size(), payloadSize + 5);
    QCOMPARE(b.left(3), QByteArray(1, start) + QByteArray("\x00\xff", 2));
    const QByteArray payload = b.mid(3, payloadSize);
    QCOMPARE(payload.left(content.size()), content);
    QCOMPARE(payload.mid(content.size()), QByteArray(payloadSize - content.size(), '\0'));
    QCOMPARE(quint16(quint8(b.at(b.size() - 2)) << 8 | quint8(b.back())), Xmodem::crc16(payload));
}

void TestXmodemFraming::batchEnd()
{
    const QByteArray b = Xmodem::ymodemBatchEnd();
    // The 130 zeros are 128 payload bytes and the two CRC bytes, since the CRC of 128 zeros is 0.
    QCOMPARE(b, QByteArray("\x01\x00\xff", 3) + QByteArray(130, '\0'));
}

QTEST_APPLESS_MAIN(TestXmodemFraming)
#include "tst_xmodemframing.moc"
