#include "boardlink/connectionstatus.h"

#include <QTest>

class TestStatusLine : public QObject
{
    Q_OBJECT
private slots:
    void summary_data()
    {
        QTest::addColumn<QString>("hwInfo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "" << "Board connected.";
        QTest::newRow("header only") << "Hyperload H/W info" << "Board connected.";
        // Only the first colon splits a line, so the second value keeps its own.
        QTest::newRow("two values, one with a colon")
            << "header\nCPU: one\nMAC: two:three" << "Board connected ( one / two:three )";
        QTest::newRow("header value ignored") << "Board: skipped\nCPU: S5PV210"
                                              << "Board connected ( S5PV210 )";
        QTest::newRow("lines without colon ignored")
            << "header\nno colon here\nRAM: 512M" << "Board connected ( 512M )";
        QTest::newRow("empty and blank values skipped")
            << "header\nCPU:\nLCD:   \t\nNAND: 1G" << "Board connected ( 1G )";
        QTest::newRow("only unusable lines") << "header\nplain\nCPU:  " << "Board connected.";
        QTest::newRow("carriage returns trimmed")
            << "header\r\nCPU: S5PV210\r\nEMMC: 16G\r\n" << "Board connected ( S5PV210 / 16G )";
        QTest::newRow("empty lines kept apart") << "header\n\nCPU: a\n\nRAM: b"
                                                << "Board connected ( a / b )";
    }
    void summary()
    {
        QFETCH(QString, hwInfo);
        QFETCH(QString, expected);
        QCOMPARE(connectedStatusText(hwInfo), expected);
    }
};

QTEST_APPLESS_MAIN(TestStatusLine)
#include "tst_statusline.moc"
