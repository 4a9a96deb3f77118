// The rate and time texts of a run, as the view and the log show them.

#include "flashing/progresstext.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

class TestProgressText : public QObject
{
    Q_OBJECT
private slots:
    void rate_data()
    {
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("step without a transfer") << qint64(-1) << -1 << "";
        QTest::newRow("rate not known yet") << qint64(0) << -1 << "…";
        QTest::newRow("rate known, time left not") << qint64(12400000) << -1 << "12.4 MB/s";
        QTest::newRow("nothing left") << qint64(12400000) << 0 << "12.4 MB/s · 0:00 left";
        QTest::newRow("seconds") << qint64(12400000) << 37 << "12.4 MB/s · 0:37 left";
        QTest::newRow("minutes") << qint64(8100000) << 754 << "8.1 MB/s · 12:34 left";
        QTest::newRow("hours") << qint64(1000000) << 3 * 3600 + 5 * 60 + 9 << "1.0 MB/s · 3:05:09 left";
        QTest::newRow("just under 1 MB/s") << qint64(999999) << 61 << "999 kB/s · 1:01 left";
        QTest::newRow("slow") << qint64(4500) << 5 << "4 kB/s · 0:05 left";
        QTest::newRow("under 1 kB/s") << qint64(300) << 5 << "300 B/s · 0:05 left";
        QTest::newRow("past 2 GiB a second") << qint64(5000000000) << 1 << "5000.0 MB/s · 0:01 left";
    }
    void rate()
    {
        QFETCH(qint64, bytesPerSecond);
        QFETCH(int, secondsLeft);
        QFETCH(QString, text);
        QCOMPARE(rateText(bytesPerSecond, secondsLeft), text);
    }

    void stepTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("transfer") << qint64(12300) << qint64(99630000)
                                  << "Step 3 of 5 took 12.3 s (8.1 MB/s)";
        QTest::newRow("slow transfer") << qint64(2000) << qint64(3000) << "Step 3 of 5 took 2.0 s (1 kB/s)";
        QTest::newRow("no transfer") << qint64(4560) << qint64(0) << "Step 3 of 5 took 4.6 s";
        QTest::newRow("under a millisecond") << qint64(0) << qint64(5000) << "Step 3 of 5 took 0.0 s";
        QTest::newRow("just under a minute") << qint64(59949) << qint64(0) << "Step 3 of 5 took 59.9 s";
        QTest::newRow("a minute") << qint64(60000) << qint64(0) << "Step 3 of 5 took 1 min 00 s";
        QTest::newRow("minutes") << qint64(63999) << qint64(0) << "Step 3 of 5 took 1 min 03 s";
        QTest::newRow("hours") << qint64((2 * 3600 + 7 * 60 + 30) * 1000) << qint64(0)
                               << "Step 3 of 5 took 2 h 07 min";
    }
    void stepTime()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(stepTimeText(3, 5, ms, bytes), text);
    }

    void totalTime()
    {
        QCOMPARE(totalTimeText(63000), QStringLiteral("Flashing took 1 min 03 s in total"));
        QCOMPARE(totalTimeText(800), QStringLiteral("Flashing took 0.8 s in total"));
    }

    void chineseTexts()
    {
        QTranslator translator;
        if (!translator.load(qEnvironmentVariable("TESSALINK_BIN_DIR") + QStringLiteral("/language-cn.qm")))
            QSKIP("no compiled translation");
        QCoreApplication::installTranslator(&translator);
        const QString rate = rateText(12400000, 37);
        const QString step = stepTimeText(3, 5, 63000, 99630000);
        const QString total = totalTimeText(7260000);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(rate, QStringLiteral("12.4 MB/s · 剩余 0:37"));
        QCOMPARE(step, QStringLiteral("第 3/5 步用时 1 分 03 秒（1.6 MB/s）"));
        QCOMPARE(total, QStringLiteral("烧写共用时 2 小时 01 分"));
    }
};

QTEST_GUILESS_MAIN(TestProgressText)
#include "tst_progresstext.moc"
