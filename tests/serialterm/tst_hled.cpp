/*
 * Tests the lamp widget through what it paints and through its on and off state. For the painting,
 * the widget is rendered on a stand-alone paint device whose engine records ellipses and counts
 * paths, which allows exact checks of geometry and colour without comparing pixels. The other
 * cases render a very narrow lamp, step through the switching calls, and count paint events to see
 * which colour changes cause a repaint.
 */
#include "serialterm/hled.h"

#include <QPaintEngine>
#include <QPaintDevice>
#include <QSignalSpy>
#include <QTest>

namespace {
// Records what a widget paints: the ellipses with their pen colours, and how
// many paths (arcs end up as paths).
class RecordingEngine : public QPaintEngine
{
public:
    // With every feature claimed, QPainter has nothing to emulate and hands the ellipses over as
    // ellipses.
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The painter reports a changed pen before the next drawing call, so the pen kept here is
        // the one each recorded ellipse was drawn with.
        if (state.state() & DirtyPen)
            pen = state.pen();
    }
    void drawEllipse(const QRectF &rect) override { ellipses.append({rect, pen.color()}); }
    void drawPath(const QPainterPath &) override { ++paths; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

    QPen pen;
    QList<QPair<QRectF, QColor>> ellipses;
    int paths = 0;
};

class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, which gives a pixel ratio of 1.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    // Mutable because paintEngine() is const but has to return a writable engine.
    mutable RecordingEngine engine;
};

// A QRect made from two points includes both, so corners(1, 1, 19, 19) is 19 wide and corners(9,
// 9, 9, 9) is 1 by 1.
QRectF corners(int x1, int y1, int x2, int y2) { return QRectF(QRect(QPoint(x1, y1), QPoint(x2, y2))); }
}

class TestHLed : public QObject
{
    Q_OBJECT
private slots:
    void paintsTheLamp();
    void paintsNothingBrokenWhenTiny();
    void states();
    void sameColourDoesNotRepaint();
};

void TestHLed::paintsTheLamp()
{
    HLed led;
    led.resize(22, 22);
    RecordingDevice device;
    // Without the DrawWindowBackground flag no background is painted, so the record holds the
    // lamp's own drawing.
    led.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto &drawn = device.engine.ellipses;
    // The body, then thirteen highlight rings.
    QCOMPARE(drawn.size(), 14);
    QCOMPARE(drawn.at(0).first, corners(1, 1, 19, 19));
    QCOMPARE(drawn.at(1).first, corners(5, 5, 17, 17));
    QCOMPARE(drawn.at(4).first, corners(6, 6, 15, 15));
    QCOMPARE(drawn.at(13).first, corners(9, 9, 9, 9));
    // Five colour steps, each 120 per cent of the one before.
    QColor shade = QColor(Qt::green);
    // Rings 0, 3, 6, 9 and 12 lighten the shade; the last shade serves ring 12 alone. Ellipse 0 is
    // the body, hence the offset of one.
    for (int ring = 0; ring < 13; ++ring) {
        if (ring % 3 == 0)
            shade = shade.lighter(120);
        QCOMPARE(drawn.at(ring + 1).second, shade);
    }
    QCOMPARE(device.engine.paths, 24);

    // Off, the lamp is dark grey.
    led.turnOff();
    RecordingDevice dark;
    led.render(&dark, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(dark.engine.ellipses.at(1).second, QColor(Qt::darkGray).lighter(120));
}

void TestHLed::paintsNothingBrokenWhenTiny()
{
    HLed led;
    led.resize(1, 30);
    QImage image(1, 30, QImage::Format_ARGB32);
    led.render(&image);
}

void TestHLed::states()
{
    HLed led;
    QVERIFY(led.isLit());
    led.toggle();
    QVERIFY(!led.isLit());
    led.toggle();
    QVERIFY(led.isLit());
    // A false argument reverses the call: turnOn(false) switches off and turnOff(false) switches
    // on.
    led.turnOn(false);
    QVERIFY(!led.isLit());
    led.turnOff(false);
    QVERIFY(led.isLit());
    led.turnOff();
    QVERIFY(!led.isLit());
    led.turnOn();
    QVERIFY(led.isLit());
    QCOMPARE(led.sizeHint(), QSize(20, 20));
    QCOMPARE(led.minimumSizeHint(), QSize(16, 16));
}

namespace {
class CountingLed : public HLed
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        HLed::paintEvent(event);
    }
};
}

void TestHLed::sameColourDoesNotRepaint()
{
    CountingLed led;
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));
    QTRY_VERIFY(led.paints > 0);
    const int before = led.paints;
    // The lamp starts out green, so this sets the colour it already has. The wait gives a repaint
    // time to arrive before the count is compared.
    led.setColor(Qt::green);
    QTest::qWait(50);
    QCOMPARE(led.paints, before);
    led.setColor(Qt::red);
    QTRY_VERIFY(led.paints > before);
    QCOMPARE(led.color(), QColor(Qt::red));
}

QTEST_MAIN(TestHLed)
#include "tst_hled.moc"
