/*
 * Checks the functions that turn a board's raw reply bytes into a yes or no, a text line, CPU
 * types or an idle state. Each check is a pair of slots: the _data slot fills a table and the
 * other runs once per row, passing the row's input to the function and comparing every part of the
 * result. No state is kept between rows. Two rules run through the reply tables: text ends at the
 * first NUL, and a malformed reply leaves the other result fields empty or false.
 */
#include "boardlink/boardreply.h"

#include <QTest>

class TestBoardReply : public QObject
{
    Q_OBJECT
private slots:
    void replyIs_data();
    void replyIs();
    void hwInfoLine_data();
    void hwInfoLine();
    void cpuTypesInLine_data();
    void cpuTypesInLine();
    void idleStatus_data();
    void idleStatus();
};

// Replies are built from their bytes, so a NUL inside one stays.
static QByteArray bytes(const char *data, qsizetype size) { return QByteArray(data, size); }

void TestBoardReply::replyIs_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("isO");
    QTest::newRow("exact") << QByteArray("O") << true;
    // Six bytes: O, NUL and four more. The comparison stops at the NUL, so what is left of "O" is
    // an exact match, while "Ok" is not.
    QTest::newRow("padding after NUL") << bytes("O\0junk", 6) << true;
    QTest::newRow("longer text") << QByteArray("Ok") << false;
    QTest::newRow("other case") << QByteArray("o") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("NUL first") << bytes("\0O", 2) << false;
}

void TestBoardReply::replyIs()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, isO);
    // The leading :: is needed, since the slot has the same name as the function under test and
    // would hide it.
    QCOMPARE(::replyIs(reply, "O"), isO);
}

// A valid line is a blank and at least one more byte. One blank alone is refused, but a blank and
// a NUL, two bytes, is valid with empty text.
void TestBoardReply::hwInfoLine_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("namesCpu");
    QTest::newRow("CPU line") << QByteArray(" CPU: S5PV210 (210)") << true << "CPU: S5PV210 (210)" << true;
    QTest::newRow("other line") << QByteArray(" RAM: 512 MB") << true << "RAM: 512 MB" << false;
    // The CPU name stands behind the NUL, so it counts neither for the text nor for namesCpu.
    QTest::newRow("CPU after NUL") << bytes(" RAM\0 CPU: 210", 14) << true << "RAM" << false;
    QTest::newRow("only blank and NUL") << bytes(" \0", 2) << true << "" << false;
    // Byte B5 must become the one character U+00B5; read as UTF-8 it would be an invalid sequence.
    QTest::newRow("latin-1 kept") << QByteArray(" LCD: \xB5m") << true << QString::fromLatin1("LCD: \xB5m") << false;
    QTest::newRow("single blank") << QByteArray(" ") << false << "" << false;
    QTest::newRow("no leading blank") << QByteArray("CPU: 210") << false << "" << false;
    QTest::newRow("empty") << QByteArray() << false << "" << false;
}

void TestBoardReply::hwInfoLine()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QFETCH(bool, namesCpu);
    const HwInfoLine line = ::hwInfoLine(reply);
    QCOMPARE(line.valid, valid);
    QCOMPARE(line.text, text);
    QCOMPARE(line.namesCpu, namesCpu);
}

void TestBoardReply::cpuTypesInLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("types");
    // The number occurs twice in this line, yet its type is listed once.
    QTest::newRow("first row") << " CPU: S5PV210 (210)" << QList<int>{1};
    QTest::newRow("last row") << "CPU: AM3358" << QList<int>{8};
    QTest::newRow("two, table order") << "CPU: 4412 or 2440" << QList<int>{3, 6};
    // 2416 and 6410 share the middle 6 here and both are found, so one match must not use up
    // characters another needs.
    QTest::newRow("overlapping numbers") << "CPU: 62416410" << QList<int>{2, 5};
    QTest::newRow("none") << "CPU: unknown" << QList<int>{};
}

void TestBoardReply::cpuTypesInLine()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, types);
    // Comparing lists also compares their order.
    QCOMPARE(::cpuTypesInLine(line), types);
}

// A valid status is 0 or 1 followed by a blank; 1 means idle. The text runs from behind the blank
// to the first NUL or the end, and may be empty.
void TestBoardReply::idleStatus_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("idle with text") << QByteArray("1 Flash done") << true << true << QByteArray("Flash done");
    QTest::newRow("busy, no text") << QByteArray("0 ") << true << false << QByteArray();
    QTest::newRow("text ends at NUL") << bytes("1 ok\0rest", 9) << true << true << QByteArray("ok");
    QTest::newRow("NUL right after blank") << bytes("0 \0x", 4) << true << false << QByteArray();
    // The reply starts with 1, yet idle stays false because the blank is absent.
    QTest::newRow("no blank") << QByteArray("1x") << false << false << QByteArray();
    QTest::newRow("other digit") << QByteArray("2 a") << false << false << QByteArray();
    QTest::newRow("too short") << QByteArray("1") << false << false << QByteArray();
}

void TestBoardReply::idleStatus()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(bool, idle);
    QFETCH(QByteArray, text);
    const IdleStatus status = ::idleStatus(reply);
    QCOMPARE(status.valid, valid);
    QCOMPARE(status.idle, idle);
    QCOMPARE(status.text, text);
}

QTEST_APPLESS_MAIN(TestBoardReply)
#include "tst_boardreply.moc"
