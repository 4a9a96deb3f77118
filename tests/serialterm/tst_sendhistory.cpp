// The send box's history of sent texts, walked as a shell walks its own.
#include "serialterm/sendhistory.h"

#include <QTest>

class TestSendHistory : public QObject
{
    Q_OBJECT
private slots:
    void walks_data();
    void walks();
    void keepsTheNewestHundred();
};

// `steps` is walked on one history: "+text" sends text, "^" goes older with
// `typed` in the box, "v" goes newer; `shown` collects what each walk shows,
// "-" where it shows nothing.
void TestSendHistory::walks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty history") << QStringList{"^", "v"} << "draft" << QStringList{"-", "-"};
    QTest::newRow("newest first") << QStringList{"+a", "+b", "+c", "^", "^", "^", "^"} << ""
                                  << QStringList{"c", "b", "a", "-"};
    QTest::newRow("back down to the typed text")
        << QStringList{"+a", "+b", "^", "^", "v", "v", "v"} << "half typed"
        << QStringList{"b", "a", "b", "half typed", "-"};
    QTest::newRow("the newest is not repeated")
        << QStringList{"+a", "+b", "+b", "^", "^", "^"} << "" << QStringList{"b", "a", "-"};
    QTest::newRow("an older one comes again")
        << QStringList{"+a", "+b", "+a", "^", "^", "^", "^"} << "" << QStringList{"a", "b", "a", "-"};
    QTest::newRow("empty text not kept") << QStringList{"+a", "+", "^", "^"} << "" << QStringList{"a", "-"};
    QTest::newRow("a send starts again from the newest")
        << QStringList{"+a", "+b", "^", "^", "+c", "^", "v"} << "x" << QStringList{"b", "a", "c", "x"};
    QTest::newRow("multi-line entry") << QStringList{"+one\ntwo", "^"} << "" << QStringList{"one\ntwo"};
}

void TestSendHistory::walks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    SendHistory history;
    QStringList got;
    for (const QString &step : steps) {
        std::optional<QString> entry;
        if (step.startsWith('+'))
            history.add(step.mid(1));
        else if (step == "^")
            entry = history.older(typed);
        else
            entry = history.newer();
        if (!step.startsWith('+'))
            got << entry.value_or("-");
    }
    QCOMPARE(got, shown);
}

void TestSendHistory::keepsTheNewestHundred()
{
    SendHistory history;
    for (int i = 1; i <= 150; ++i)
        history.add(QString::number(i));
    const QStringList entries = history.entries();
    QCOMPARE(entries.size(), SendHistory::maxEntries);
    QCOMPARE(entries.first(), "150");
    QCOMPARE(entries.last(), "51");
    QString oldest;
    while (const auto entry = history.older(QString()))
        oldest = *entry;
    QCOMPARE(oldest, "51");
}

QTEST_GUILESS_MAIN(TestSendHistory)
#include "tst_sendhistory.moc"
