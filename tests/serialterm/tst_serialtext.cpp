/*
 * Checks the terminal's text functions as tables of input and expected result: text to hex and
 * back, the interval of automatic sending, received bytes to text, breaking of long lines and
 * finding the last lines. QtTest calls the slot ending in _data first and then runs the slot of
 * the same name once for each of its rows. One test has no table and checks a rule on a long
 * generated text instead. The tests share no state, so their order does not matter.
 */
#include "serialterm/serialtext.h"

#include <QTest>

// The slots are named after the functions they test, so a call needs the leading :: to reach the
// function and not the slot itself.
class TestSerialText : public QObject
{
    Q_OBJECT
private slots:
    void textToHex_data();
    void textToHex();
    void hexToText_data();
    void hexToText();
    void interval_data();
    void interval();
    void receivedText_data();
    void receivedText();
    void breakLongLines_data();
    void breakLongLines();
    void breakKeepsEveryCharacter();
    void lastLinesStart_data();
    void lastLinesStart();
};

void TestSerialText::textToHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two letters") << "AB" << "41 42";
    QTest::newRow("Latin-1 high") << QString(QChar(0xE9)) << "E9";
    QTest::newRow("zero and FF") << QString::fromLatin1("\0\xff", 2) << "00 FF";
    // A character above 0xFF becomes 00 and is not left out, so the result still has one pair for
    // each character.
    QTest::newRow("above Latin-1") << QString(QChar(0x4E2D)) + "A" << "00 41";
    QTest::newRow("line break") << "a\nb" << "61 0A 62";
}

void TestSerialText::textToHex()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(::textToHex(text), hex);
}

// White space separates the pieces, and a piece is one or two hex digits. A single bad piece
// empties the whole result, so a caller cannot tell bad input from blank input by the result
// alone.
void TestSerialText::hexToText_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::newRow("pairs") << "41 42" << "AB";
    QTest::newRow("runs of white space") << "  41 \t\n 42  " << "AB";
    QTest::newRow("lower case") << "0a 6f" << "\no";
    QTest::newRow("single digit") << "7" << QString(QChar(7));
    QTest::newRow("zero byte") << "41 00 42" << QString::fromLatin1("A\0B", 3);
    QTest::newRow("FF") << "ff" << QString(QChar(0xFF));
    QTest::newRow("no space") << "4142" << QString();
    QTest::newRow("0x prefix") << "0x41" << QString();
    QTest::newRow("not hex") << "zz" << QString();
    QTest::newRow("one bad piece spoils all") << "41 4G 42" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("blank") << "   " << QString();
}

void TestSerialText::hexToText()
{
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(::hexToText(hex), text);
}

void TestSerialText::interval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    QTest::newRow("number") << "500" << 500;
    QTest::newRow("with unit") << "250 ms" << 250;
    QTest::newRow("no leading digit") << "ms 250" << 1000;
    QTest::newRow("empty") << "" << 1000;
    // Zero is a valid interval and does not fall back to 1000.
    QTest::newRow("zero") << "0" << 0;
    // The digits must be the very first characters; even a blank before them leads to the default.
    QTest::newRow("leading blank") << " 300" << 1000;
}

void TestSerialText::interval()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QCOMPARE(::autoSendInterval(text), ms);
}

void TestSerialText::receivedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("AB") << "AB";
    QTest::newRow("zero byte left out, rest kept") << QByteArray("A\0B", 3) << "AB";
    QTest::newRow("only zeros") << QByteArray(3, '\0') << QString();
    QTest::newRow("FF as Latin-1") << QByteArray("\xff") << QString(QChar(0xFF));
}

void TestSerialText::receivedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(::receivedText(bytes), text);
}

// The limit is 4 in these rows. lineLength is the number of characters already in the line that
// the text continues: with 2 there, "ab" fills it and "cdef" goes on the next line.
void TestSerialText::breakLongLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QString>("broken");
    QTest::newRow("short lines untouched") << "abc\ndef" << 0 << "abc\ndef";
    QTest::newRow("hard break") << "abcdefgh" << 0 << "abcd\nefgh";
    QTest::newRow("continues a line") << "abcdef" << 2 << "ab\ncdef";
    QTest::newRow("line already full") << "ab" << 4 << "\nab";
    QTest::newRow("line feed resets") << "abc\nabcdef" << 0 << "abc\nabcd\nef";
    QTest::newRow("carriage return resets") << "abc\rabcdef" << 0 << "abc\rabcd\nef";
    // The blank becomes the line feed, so nothing is added. "41 42" has five characters, one too
    // many, and is cut at the blank before "42".
    QTest::newRow("blank gives way") << "41 42 43" << 0 << "41\n42\n43";
    // The blank is the fifth character, just past a full line. It is replaced too and does not
    // start the next line.
    QTest::newRow("blank just inside") << "4142 434" << 0 << "4142\n434";
    QTest::newRow("hex pairs stay whole") << "41 4243 44" << 0 << "41\n4243\n44";
}

void TestSerialText::breakLongLines()
{
    QFETCH(QString, text);
    QFETCH(int, lineLength);
    QFETCH(QString, broken);
    QCOMPARE(::breakLongLines(text, lineLength, 4), broken);
}

// Breaking only adds line feeds (or turns a blank into one); it never loses
// or reorders data, and no line ends up longer than the limit.
void TestSerialText::breakKeepsEveryCharacter()
{
    QString text;
    // A blank at every seventh place gives the function places to break well before the limit of
    // 2000.
    for (int i = 0; i < 20000; ++i)
        text += QChar(i % 7 == 0 ? ' ' : 'a' + i % 26);
    const QString broken = ::breakLongLines(text, 0, 2000);
    for (const QString &line : broken.split('\n'))
        QVERIFY(line.size() <= 2000);
    // remove() changes the string it is called on, hence the copies. Blanks are dropped on both
    // sides because some of them have become line feeds.
    QString joined = broken;
    QString original = text;
    QCOMPARE(joined.remove('\n').remove(' '), original.remove(' '));
}

// The result is the index just after the line end that is count-th from the back. In "a\nb\nc\nd"
// the line ends are at 1, 3 and 5; the second from the back is at 3, so the start is 4 and "c\nd"
// remains. With fewer than count line ends the result is -1.
void TestSerialText::lastLinesStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::newRow("fewer line ends") << "a\nb" << 2 << -1;
    QTest::newRow("exactly enough") << "a\nb\nc" << 2 << 2;
    QTest::newRow("more") << "a\nb\nc\nd" << 2 << 4;
    QTest::newRow("CR LF is one end") << "a\r\nb\r\nc" << 2 << 3;
    QTest::newRow("lone CR counts") << "a\rb\rc" << 2 << 2;
}

void TestSerialText::lastLinesStart()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, start);
    // QCOMPARE wants the same type on both sides, hence the conversion.
    QCOMPARE(::lastLinesStart(text, count), qsizetype(start));
}

// The functions work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(TestSerialText)
#include "tst_serialtext.moc"
