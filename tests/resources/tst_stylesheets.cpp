/*
 * Applies the program's style sheets to real widgets, renders them with grab() and compares single
 * pixels with the expected colours. Buttons are tested through a table of sheets and states, with
 * the mouse, the down flag and the enabled flag set separately. Further tests cover the text
 * colour and size of one button sheet and the look of the progress bar. The sheets are read
 * through readTextFile.
 */
#include "settings/textfile.h"

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The style sheets as the views apply them: what colour a button shows in
// each state.
class TestStyleSheets : public QObject
{
    Q_OBJECT
private slots:
    void buttonColour_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        const struct {
            const char *sheet;
            const char *normal, *hover, *pressed, *disabled;
        } sheets[] = {
            {":/button_onekeybutton.css", "#54B6F6", "#99CC33", "#8CC41D", "#CCCCCC"},
            {":/button_stop.css", "#FF4107", "#FF6E60", "#FF6E60", "#CCCCCC"},
            {":/button_browerbutton.css", "#7DB9D8", "#8CC62A", "#8CC62A", "#CCCCCC"},
            {":/button3.css", "#EBEBEB", nullptr, nullptr, "#EBEBEB"},
        };
        for (const auto &s : sheets) {
            const QString sheet = QString::fromLatin1(s.sheet);
            auto row = [&](const char *state, bool hovered, bool down, bool enabled, const char *colour) {
                // A null colour means that the sheet has no such state to test, and the row is
                // left out. button3.css therefore gets three rows and the other sheets five each.
                if (colour)
                    QTest::addRow("%s %s", s.sheet + 2, state)
                        << sheet << hovered << down << enabled << QColor(QLatin1String(colour));
            };
            row("normal", false, false, true, s.normal);
            row("hover", true, false, true, s.hover);
            // Pressing happens under the mouse: the pressed colour must win.
            row("pressed", true, true, true, s.pressed);
            row("disabled", false, false, false, s.disabled);
            // Being disabled must win over hovering, so the colour is the same as in the row
            // above.
            row("disabled under the mouse", true, false, false, s.disabled);
        }
    }
    void buttonColour()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, hovered);
        QFETCH(bool, down);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        QPushButton button(QStringLiteral("Start"));
        button.setStyleSheet(readTextFile(sheet));
        // The pointer is moved onto the button for hover rows; the others
        // show the button away from wherever the pointer was left.
        button.setGeometry(hovered ? 100 : 500, 100, 160, 40);
        // A hovered button covers x from 100 to 259 and the others from 500 to 659. The ranges do
        // not overlap, so a pointer left behind by a hover row is not over the next button.
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        if (hovered) {
            // The two points differ, so at least one of the moves changes the pointer's position,
            // wherever it was before.
            QTest::mouseMove(&button, QPoint(5, 5));
            QTest::mouseMove(&button, QPoint(80, 20));
        }
        // Confirms the hover state before any colour is judged, so that a pointer problem is not
        // taken for a wrong style.
        QCOMPARE(button.underMouse(), hovered);
        button.setDown(down);
        button.setEnabled(enabled);
        // Halfway down the 40 pixel height and close to the left edge, clear of the centred
        // caption.
        QCOMPARE(button.grab().toImage().pixelColor(8, 20), expected);
    }

    void button3Text()
    {
        QPushButton button(QStringLiteral("Quick Boot"));
        button.setStyleSheet(readTextFile(QStringLiteral(":/button3.css")));
        // The button is never shown, so the sheet has to be applied explicitly before its palette
        // and font are read.
        button.ensurePolished();
        QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(0x35, 0x35, 0x35));
        QCOMPARE(button.font().pointSize(), 10);
    }

    void progressBarChunkIsFlatGreen()
    {
        QProgressBar bar;
        bar.setStyleSheet(readTextFile(QStringLiteral(":/progressbar.css")));
        bar.resize(400, 20);
        bar.setRange(0, 100);
        bar.setValue(50);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 10), QColor(0x88, 0xC0, 0x3B));  // border
        // Half of the range fills at most half of the 400 pixels, so x = 20 lies inside the chunk
        // and x = 250 beyond its end.
        QCOMPARE(shot.pixelColor(20, 10), QColor(0x88, 0xC0, 0x3B)); // chunk
        QCOMPARE(shot.pixelColor(250, 10), QColor(Qt::white));       // rest of the groove
    }
};

QTEST_MAIN(TestStyleSheets)
#include "tst_stylesheets.moc"
