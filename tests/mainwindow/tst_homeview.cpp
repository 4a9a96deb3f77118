/*
 * Checks how board information is put into the connected page's HTML, first as a plain string
 * function and then through the view that displays it. The view test compares plain text, passing
 * the expected page through the same kind of conversion as the displayed one. The interface
 * language is a global, so it is set before a view is built and reset after each data row.
 */
#include "mainwindow/thomeview.h"
#include "settings/appsettings.h"
#include "settings/textfile.h"

#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

class TestHomeView : public QObject
{
    Q_OBJECT
private:
    // The browser does not hand back the HTML it was given, so expected pages are rendered through
    // a text document and compared as text.
    static QString plainTextOf(const QString &html)
    {
        QTextDocument document;
        document.setHtml(html);
        return document.toPlainText();
    }

private slots:
    void cleanup() { chineseUi = 0; }

    void informationIsShownLiterally_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three lines") << "<p>$HWINFO$</p>" << "Header\nCPU: S5PV210\nRAM: 512M"
                                     << "<p>Header<br>CPU: S5PV210<br>RAM: 512M</p>";
        QTest::newRow("markup characters") << "<p>$HWINFO$</p>" << "a<b> & \"c\""
                                           << "<p>a&lt;b&gt; &amp; &quot;c&quot;</p>";
        // Pins the order of work: the break tag inside the information is escaped first, then the
        // newline becomes a real break. Reversed, the inserted break would be escaped too and show
        // up as text.
        QTest::newRow("escaped before the breaks") << "$HWINFO$" << "<br>\n"
                                                   << "&lt;br&gt;<br>";
        QTest::newRow("empty information") << "<td>$HWINFO$</td>" << "" << "<td></td>";
        QTest::newRow("every placeholder") << "$HWINFO$|$HWINFO$" << "x" << "x|x";
        QTest::newRow("case matters") << "$hwinfo$ $HWINFO$" << "x" << "$hwinfo$ x";
    }
    void informationIsShownLiterally()
    {
        QFETCH(QString, page);
        QFETCH(QString, info);
        QFETCH(QString, expected);
        QCOMPARE(connectedPageHtml(page, info), expected);
    }

    void pagesFollowTheBoard_data()
    {
        QTest::addColumn<int>("chinese");
        QTest::newRow("English") << 0;
        QTest::newRow("Chinese") << 1;
    }
    void pagesFollowTheBoard()
    {
        QFETCH(int, chinese);
        chineseUi = chinese;
        const QString suffix = chinese ? "-cn" : "";
        THomeView view(nullptr);
        QCOMPARE(view.webView->geometry(), QRect(22, 142, 660, 395));
        const QString help = plainTextOf(readTextFile(":/homeview" + suffix + ".html"));
        // Without this, a missing resource would leave both sides empty and the next comparison
        // would pass.
        QVERIFY(!help.isEmpty());

        view.updatePage(false, QString());
        QCOMPARE(view.webView->toPlainText(), help);

        const QString info = "Hyperload H/W info\nCPU: <S5PV210> & co";
        view.USBNewDeviceAttached(info);
        const QString shown = view.webView->toPlainText();
        QCOMPARE(shown, plainTextOf(connectedPageHtml(
                            readTextFile(":/homeview_connected" + suffix + ".html"), info)));
        // The expected page above also comes from connectedPageHtml, so this literal text catches
        // a mistake in that function itself.
        QVERIFY2(shown.contains("Hyperload H/W info\nCPU: <S5PV210> & co"), qPrintable(shown));
        QVERIFY(!shown.contains("$HWINFO$"));

        // A connection alone changes nothing; a disconnect brings the help back.
        view.USBConnected(true);
        QCOMPARE(view.webView->toPlainText(), shown);
        view.USBConnected(false);
        QCOMPARE(view.webView->toPlainText(), help);
    }
};

QTEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
