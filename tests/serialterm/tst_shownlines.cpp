// The lines a text log gets from received bytes: as a line terminal shows
// them, with colour codes acted on or with every line end taken as one.
#include "serialterm/shownlines.h"

#include <QTest>

class TestShownLines : public QObject
{
    Q_OBJECT
private slots:
    void linesAsShown_data();
    void linesAsShown();
    void lineTakesTheTimeOfItsFirstByte();
};

void TestShownLines::linesAsShown_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<bool>("interpreting");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("colour codes dropped")
        << QList<QByteArray>{"\x1b[31mred\x1b[0m ok\r\n"} << true << true << QStringList{"red ok"};
    QTest::newRow("progress overwritten")
        << QList<QByteArray>{"10%\r", "50%\r100%\n"} << true << true << QStringList{"100%"};
    QTest::newRow("shorter text over longer")
        << QList<QByteArray>{"abcdef\rXY\n"} << true << true << QStringList{"XYcdef"};
    QTest::newRow("backspace space backspace")
        << QList<QByteArray>{"ab\b \bc\n"} << true << true << QStringList{"ac"};
    QTest::newRow("erase to end") << QList<QByteArray>{"abcdef\r\x1b[Kxy\n"} << true << true
                                  << QStringList{"xy"};
    QTest::newRow("erase whole line")
        << QList<QByteArray>{"abc\x1b[2Kd\n"} << true << true << QStringList{"   d"};
    QTest::newRow("no line end yet") << QList<QByteArray>{"a\nb"} << true << true << QStringList{"a"};
    QTest::newRow("UTF-8 split between reads") << QList<QByteArray>{"k\xc3", "\xa4se\n"} << true << true
                                               << QStringList{QString::fromUtf8("k\xc3\xa4se")};
    QTest::newRow("Latin-1") << QList<QByteArray>{"k\xe4se\n"} << true << false
                             << QStringList{QString::fromLatin1("k\xe4se")};
    QTest::newRow("plain: CR, LF and CR LF end one line each")
        << QList<QByteArray>{"a\rb\r", "\nc\n\n"} << false << true << QStringList{"a", "b", "c", ""};
    QTest::newRow("zero bytes left out")
        << QList<QByteArray>{QByteArray("a\0b\n", 4)} << true << true << QStringList{"ab"};
}

void TestShownLines::linesAsShown()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, interpreting);
    QFETCH(bool, utf8);
    QFETCH(QStringList, lines);
    QStringList got;
    ShownLines shown([&got](const QString &text, const QDateTime &) { got << text; });
    shown.setInterpreting(interpreting);
    shown.setUtf8(utf8);
    for (const QByteArray &read : reads)
        shown.feed(read);
    QCOMPARE(got, lines);
}

void TestShownLines::lineTakesTheTimeOfItsFirstByte()
{
    QList<QDateTime> times;
    ShownLines shown([&times](const QString &, const QDateTime &at) { times << at; });
    const QDateTime start(QDate(2027, 1, 2), QTime(10, 0));
    shown.feed("boot", start);
    shown.feed("ing\nnext", start.addSecs(5));
    shown.feed("\n", start.addSecs(9));
    QCOMPARE(times, (QList<QDateTime>{start, start.addSecs(5)}));
}

QTEST_APPLESS_MAIN(TestShownLines)
#include "tst_shownlines.moc"
