/*
 * Checks how a TitleButton paints and when it clicks, by grabbing it as an image and reading
 * single pixels. The look test gives it pictures of one solid colour, so that a pixel tells ground
 * from picture and one picture from the other. The drag test sends its mouse events by hand and
 * follows the down state, the ground colour and the clicked signal together.
 */
#include "mainwindow/titlebutton.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QColor ground(194, 229, 251);
const QColor pressedGround(217, 93, 77);
const QColor normalInk(Qt::darkGreen);
const QColor pressedInk(Qt::black);

// The returned path is valid only while dir exists, since QTemporaryDir removes its files when
// destroyed.
QString solidPicture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// The position is in widget coordinates, and buttons means those still held after the event, hence
// NoButton for a release. sendEvent() delivers at once, so the caller can check the result on its
// next line.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
}

class TestTitleButton : public QObject
{
    Q_OBJECT
private slots:
    void look_data()
    {
        QTest::addColumn<QSize>("buttonSize");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expectedGround");
        QTest::addColumn<QColor>("expectedInk");
        const QSize title(32, 25);
        const QSize icon(11, 11);
        // The picture is centred: (32 - 11) / 2 gives 10 and (25 - 11) / 2 gives 7.
        QTest::newRow("normal") << title << icon << QPoint(10, 7) << false << true << ground << normalInk;
        QTest::newRow("held down") << title << icon << QPoint(10, 7) << true << true << pressedGround << pressedInk;
        QTest::newRow("disabled") << title << icon << QPoint(10, 7) << false << false << pressedGround << pressedInk;
        // Here (33 - 11) / 2 is exactly 11, while (26 - 11) / 2 = 7.5 must become 7.
        QTest::newRow("odd room rounds down") << QSize(33, 26) << icon << QPoint(11, 7) << false << true << ground << normalInk;
        QTest::newRow("other picture size") << title << QSize(6, 4) << QPoint(13, 10) << false << true << ground << normalInk;
    }
    void look()
    {
        QFETCH(QSize, buttonSize);
        QFETCH(QSize, pictureSize);
        QFETCH(QPoint, corner);
        QFETCH(bool, down);
        QFETCH(bool, enabled);
        QFETCH(QColor, expectedGround);
        QFETCH(QColor, expectedInk);
        // Declared before the button, so the picture files outlive it.
        QTemporaryDir dir;
        TitleButton button(solidPicture(dir, "n.png", pictureSize, normalInk),
                           solidPicture(dir, "p.png", pictureSize, pressedInk), nullptr);
        button.resize(buttonSize);
        button.setDown(down);
        button.setEnabled(enabled);
        const QImage shot = button.grab().toImage();
        // The picture's bottom right pixel, for example (20, 17) for an 11 by 11 picture at (10,
        // 7). Probing both corners and the pixels diagonally outside them pins the position and
        // the size.
        const QPoint last = corner + QPoint(pictureSize.width() - 1, pictureSize.height() - 1);
        QCOMPARE(shot.pixelColor(0, 0), expectedGround);
        QCOMPARE(shot.pixelColor(buttonSize.width() - 1, buttonSize.height() - 1), expectedGround);
        QCOMPARE(shot.pixelColor(corner - QPoint(1, 1)), expectedGround);
        QCOMPARE(shot.pixelColor(corner), expectedInk);
        QCOMPARE(shot.pixelColor(last), expectedInk);
        QCOMPARE(shot.pixelColor(last + QPoint(1, 1)), expectedGround);
    }

    void pressDraggedOffDoesNotClick()
    {
        TitleButton button(QStringLiteral(":/close_normal.png"), QStringLiteral(":/close_clicked.png"), nullptr);
        button.resize(32, 25);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        sendMouse(&button, QEvent::MouseButtonPress, QPoint(16, 12), Qt::LeftButton);
        QVERIFY(button.isDown());
        QCOMPARE(button.grab().toImage().pixelColor(0, 0), pressedGround);
        // The point (60, 40) is outside the 32 by 25 button, so it must come up although the mouse
        // button is still held.
        sendMouse(&button, QEvent::MouseMove, QPoint(60, 40), Qt::LeftButton);
        QVERIFY(!button.isDown());
        QCOMPARE(button.grab().toImage().pixelColor(0, 0), ground);
        sendMouse(&button, QEvent::MouseButtonRelease, QPoint(60, 40), Qt::NoButton);
        QCOMPARE(clicks.count(), 0);

        // The same press released inside does click, which shows that the zero above comes from
        // the drag and not from events that never arrive.
        sendMouse(&button, QEvent::MouseButtonPress, QPoint(16, 12), Qt::LeftButton);
        sendMouse(&button, QEvent::MouseButtonRelease, QPoint(16, 12), Qt::NoButton);
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(TestTitleButton)
#include "tst_titlebutton.moc"
