/*
 * Drives a real tab bar and single tab buttons with simulated input, then reads back what a user
 * would notice: which tabs are enabled, which signals went out, where the buttons sit and which
 * pixels they paint. Qt Test runs a slot that has a matching _data slot once per row of that
 * table. Each test builds its own widgets, so no state passes from one to the next.
 */
#include "mainwindow/tabbutton.h"
#include "mainwindow/tabwidget.h"
#include "tests/support/solidpixmap.h"

#include <QImage>
#include <QTest>

class TestTabWidget : public QObject
{
    Q_OBJECT
private slots:
    void startsOnDownload()
    {
        TabWidget bar(nullptr);
        const QList<TabButton *> tabs = bar.findChildren<TabButton *>();
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(bar.size(), QSize(300, 70));
        // The selected tab is the disabled one, so 011 means that Download is selected at the
        // start.
        QCOMPARE(enabledStates(tabs), QString("011"));
    }

    // Clicks by tab letter (d = Download, s = Serial Port, u = Utilities);
    // `enabled` shows which tabs end up enabled (1) or selected (0).
    void clicks_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::newRow("utilities") << "u" << "110" << QStringList{"tools"};
        QTest::newRow("utilities then download")
                << "ud" << "011" << QStringList{"tools", "burnSystem"};
        QTest::newRow("serial port leaves utilities selected")
                << "us" << "110" << QStringList{"tools", "serial"};
        QTest::newRow("serial port leaves download selected") << "ss" << "011"
                                                              << QStringList{"serial", "serial"};
        // Download starts out disabled, so the d has no effect; the first u sends tools and
        // disables its tab, and the second u then does nothing. Three clicks leave one signal.
        QTest::newRow("selected tab cannot be clicked again") << "duu" << "110"
                                                              << QStringList{"tools"};
    }
    void clicks()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, enabled);
        QFETCH(QStringList, signalsSeen);
        TabWidget bar(nullptr);
        bar.show();
        QStringList seen;
        connect(&bar, &TabWidget::switchTag, this, [&](const QString &tag) { seen << tag; });
        connect(&bar, &TabWidget::openSerialPortAss, this, [&] { seen << "serial"; });
        const QList<TabButton *> tabs = bar.findChildren<TabButton *>();
        // The position in dsu is the tab index, so u gives 2. A letter outside dsu gives -1, which
        // at() does not accept.
        for (QChar c : clicks)
            QTest::mouseClick(tabs.at(QString("dsu").indexOf(c)), Qt::LeftButton);
        QCOMPARE(enabledStates(tabs), enabled);
        QCOMPARE(seen, signalsSeen);
    }

    void tabsSitSideBySide()
    {
        TabWidget bar(nullptr);
        bar.show();
        const QList<TabButton *> tabs = bar.findChildren<TabButton *>();
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(tabs.at(i)->geometry(), QRect(100 * i, 0, 100, 70));
    }

    // The selected look (held down or disabled) uses the selected icon; both
    // are drawn into the same 36 x 36 square whatever their own size.
    void iconFollowsLook_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("normal") << true << false << QColor(Qt::red);
        QTest::newRow("held down") << true << true << QColor(Qt::green);
        QTest::newRow("selected") << false << false << QColor(Qt::green);
    }
    void iconFollowsLook()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, down);
        QFETCH(QColor, expected);
        TabButton tab("Serial Port", solidPixmap(Qt::red, 48), solidPixmap(Qt::green, 48), nullptr, false);
        QCOMPARE(tab.size(), QSize(100, 70));
        tab.setEnabled(enabled);
        tab.setDown(down);
        const QImage image = tab.grab().toImage();
        // A 36-pixel square centred in a width of 100 covers x 32 to 67, and here y 12 to 47. The
        // two equal checks hit opposite corners; the three unequal ones sit one pixel outside.
        QCOMPARE(image.pixelColor(32, 12), expected);
        QCOMPARE(image.pixelColor(67, 47), expected);
        QVERIFY(image.pixelColor(31, 30) != expected);
        QVERIFY(image.pixelColor(68, 30) != expected);
        QVERIFY(image.pixelColor(50, 48) != expected);
    }

private:
    // One digit per tab in list order, so a single string comparison covers the whole bar and a
    // failure prints both patterns.
    static QString enabledStates(const QList<TabButton *> &tabs)
    {
        QString states;
        for (TabButton *tab : tabs)
            states += tab->isEnabled() ? '1' : '0';
        return states;
    }
};

QTEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
