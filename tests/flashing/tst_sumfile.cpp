// Reading SHA-256 sum files: the one beside an image and the list of a
// directory, well formed or not.

#include "flashing/sumfile.h"

#include <QTest>

namespace {
const QByteArray kA = QByteArray(64, 'a');
const QByteArray kMixed = "0123456789ABCDEFabcdef0123456789abcdef0123456789ABCDEF0123456789";
}

class TestSumFile : public QObject
{
    Q_OBJECT
private slots:
    // Each row: the file's content, whether it sits beside one image, the
    // name looked up, the sum expected (empty: none listed) and the first
    // bad line (0: well formed).
    void parse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sum");
        QTest::addColumn<int>("badLine");
        const QByteArray a = kA;
        const QByteArray lower = kMixed.toLower();
        QTest::newRow("beside: bare sum") << a + "\n" << true << "zImage" << a << 0;
        QTest::newRow("beside: bare sum, upper case, CRLF") << kMixed + "\r\n"
                                                            << true << "zImage" << lower << 0;
        QTest::newRow("beside: named") << a + "  zImage\n" << true << "zImage" << a << 0;
        QTest::newRow("beside: names another file") << a + "  other\n"
                                                    << true << "zImage" << QByteArray() << 0;
        QTest::newRow("beside: empty") << QByteArray() << true << "zImage" << QByteArray() << 1;
        QTest::newRow("beside: two sums") << a + "\n" + a + "\n" << true << "zImage" << QByteArray() << 2;
        QTest::newRow("list: text and binary marks") << "\n" + kMixed + "  rootfs.img\n" + a + " *zImage\n"
                                                     << false << "zImage" << a << 0;
        QTest::newRow("list: relative path, ./ and backslash") << a + "  ./android\\zImage\n"
                                                               << false << "android/zImage" << a << 0;
        QTest::newRow("list: not listed") << a + "  zImage\n" << false << "rootfs.img" << QByteArray() << 0;
        QTest::newRow("list: bare sum") << a + "  zImage\n" + a + "\n"
                                        << false << "zImage" << QByteArray() << 2;
        QTest::newRow("list: short sum") << a.left(63) + "  zImage\n"
                                         << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: long sum") << a + "a  zImage\n" << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: not hex") << QByteArray(64, 'g') + "  zImage\n"
                                       << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: one space") << a + " zImage\n" << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: no name") << a + "  \n" << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: other tool's format") << "SHA256 (zImage) = " + a + "\n"
                                                   << false << "zImage" << QByteArray() << 1;
        QTest::newRow("list: empty") << QByteArray("\n\n") << false << "zImage" << QByteArray() << 0;
    }
    void parse()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, single);
        QFETCH(QString, name);
        QFETCH(QByteArray, sum);
        QFETCH(int, badLine);
        const SumFile file = parseSumFile(content, single);
        QCOMPARE(file.badLine, badLine);
        QCOMPARE(file.ok(), badLine == 0);
        QCOMPARE(file.sumFor(name), sum);
        if (!file.ok())
            QVERIFY(file.entries.isEmpty());
    }

    // Names keep their spaces and non-ASCII letters.
    void namesAsWritten()
    {
        const SumFile file = parseSumFile(kA + "  my image ü.img\n", false);
        QCOMPARE(file.sumFor(QStringLiteral("my image ü.img")), kA);
        QVERIFY(file.sumFor(QStringLiteral("my image")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSumFile)
#include "tst_sumfile.moc"
