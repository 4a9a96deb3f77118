// Draws every picture of the program's resource bundle, each in its size and
// at twice its size ("name@2x.png", for scaled screens), so the artwork can be
// reproduced and changed in code instead of in an image editor, and the
// program's icon for the desktop's icon theme (appicons.cpp):
//   artwork [output directory] [icons directory]
//                                (default: resources/images packaging/icons)
// Text is set in WenQuanYi Micro Hei (Latin and Chinese alike), so the
// pictures come out the same, byte for byte, wherever the same font and Qt
// are installed.
#include "appicons.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The palette of the style sheets, plus a few darker tones of it.
const QColor blue(0x54, 0xB6, 0xF6);
const QColor deepBlue(0x2F, 0x8F, 0xD8);
const QColor softBlue(0x7D, 0xB9, 0xD8);
const QColor paleBlue(194, 229, 251);
const QColor green(0x88, 0xC0, 0x3B);
const QColor deepGreen(0x62, 0x96, 0x28);
const QColor panel(233, 236, 238);
const QColor selection(125, 185, 216);
const QColor slate(86, 124, 142);
const QColor ink(44, 72, 88);
const QColor hairline(208, 216, 222);
const QColor pressRed(217, 93, 77);
const QColor gold(232, 192, 96);

QString outputDirectory = QStringLiteral("resources/images");
QString iconsDirectory = QStringLiteral("packaging/icons");
bool failed = false;

QFont uiFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A size in pixels does not depend on the reported screen resolution, as a size in points
    // would, so text keeps its place in the fixed layouts.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Writes `image` as PNG under `name` in the output directory.
void write(const QImage &image, const QString &name)
{
    const QString path = QDir(outputDirectory).filePath(name);
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The resolution written into the file would otherwise follow the screen
    // the platform reports; 96 dpi whatever the machine.
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    if (!out.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        failed = true;
    }
}

// "name.png" -> "name@2x.png"
QString doubleSizeName(const char *name)
{
    QString twin = QString::fromLatin1(name);
    return twin.insert(twin.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
}

// Paints into a transparent image of the given size at `scale` times its
// size.
QImage paint(int width, int height, int scale, const std::function<void(QPainter &)> &draw)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (scale != 1)
            p.scale(scale, scale);
        draw(p);
    }
    return image;
}

// Writes the picture in its size, as "name", and at twice its size, drawn
// anew rather than enlarged, as "name@2x" for scaled and high-density
// screens.
void picture(const char *name, int width, int height, const std::function<void(QPainter &)> &draw)
{
    write(paint(width, height, 1, draw), QString::fromLatin1(name));
    write(paint(width, height, 2, draw), doubleSizeName(name));
}

// Small pictures that the program shrinks with the fast transformation are
// drawn at half size and doubled pixel by pixel, so shrinking them back is
// exact; at twice the size the same way.
void doubledPicture(const char *name, int width, int height, const std::function<void(QPainter &)> &draw)
{
    for (int scale : {1, 2}) {
        QImage small(width / 2 * scale, height / 2 * scale, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        {
            QPainter p(&small);
            p.setRenderHint(QPainter::Antialiasing);
            if (scale != 1)
                p.scale(scale, scale);
            draw(p);
        }
        const QImage big =
            small.scaled(width * scale, height * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QImage drawn =
            paint(width * scale, height * scale, 1, [&](QPainter &p) { p.drawImage(0, 0, big); });
        write(drawn, scale == 1 ? QString::fromLatin1(name) : doubleSizeName(name));
    }
}

QPolygonF hexagon(QPointF centre, qreal radius)
{
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i) {
        // Starting at -90 degrees puts corner 0 at the top. Since y grows downward, rising angles
        // go clockwise: corner 1 at -30 degrees is upper right and corner 3 at 90 degrees is the
        // bottom.
        const qreal angle = qDegreesToRadians(60.0 * i - 90.0);
        polygon << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return polygon;
}

// The product mark: a hexagon tiled from six triangles around a white hub,
// one of them green.
void drawMark(QPainter &p, QPointF centre, qreal radius)
{
    const QPolygonF corners = hexagon(centre, radius);
    const QColor tones[6] = {blue, deepBlue, softBlue, blue, deepBlue, green};
    p.save();
    p.setPen(QPen(Qt::white, radius * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 6; ++i) {
        QPolygonF triangle;
        // The modulo closes the ring: triangle 5 joins corner 5 to corner 0, which makes the green
        // tile the one to the left of the top corner.
        triangle << centre << corners[i] << corners[(i + 1) % 6];
        p.setBrush(tones[i]);
        p.drawPolygon(triangle);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius * 0.22, radius * 0.22);
    p.setBrush(ink);
    p.drawEllipse(centre, radius * 0.1, radius * 0.1);
    p.restore();
}

// A field of faint triangles that fades out toward `fadeTo`.
void drawTessellation(QPainter &p, const QRectF &area, qreal side, QColor colour, QPointF fadeFrom,
                      QPointF fadeTo)
{
    // The clip cuts off triangles that overhang the area, so the loops below may overshoot it.
    // restore() removes the clip again together with the pen.
    p.save();
    p.setClipRect(area);
    // Height of an equilateral triangle: a side of 28 gives about 24.25.
    const qreal h = side * qSqrt(3.0) / 2.0;
    QLinearGradient fade(fadeFrom, fadeTo);
    QColor strong = colour;
    QColor clear = colour;
    // The end colour keeps its red, green and blue and loses just its alpha, so the lines change
    // in opacity and not in hue. Before fadeFrom they stay at full strength and past fadeTo they
    // are invisible, since a gradient extends its end colours beyond its two points.
    clear.setAlpha(0);
    fade.setColorAt(0, strong);
    fade.setColorAt(1, clear);
    p.setPen(QPen(QBrush(fade), 1.0));
    p.setBrush(Qt::NoBrush);
    // Goes on for up to one row height past the bottom edge. A height of 68 with a side of 28
    // gives four rows, starting at 0, 24.25, 48.5 and 72.75.
    for (int row = 0; row * h < area.height() + h; ++row) {
        const qreal y = area.top() + row * h;
        // Shifting odd rows by half a side puts their tips on the base corners of the row above.
        // The loop draws upright triangles; the inverted ones appear as the gaps between them.
        const qreal shift = (row % 2) ? side / 2 : 0;
        for (qreal x = area.left() - side + shift; x < area.right() + side; x += side) {
            QPolygonF up;
            up << QPointF(x, y + h) << QPointF(x + side / 2, y) << QPointF(x + side, y + h);
            p.drawPolygon(up);
        }
    }
    p.restore();
}

// Leaves its pen and brush set on the painter, so the icon functions choose their own after
// calling it.
void drawBadge(QPainter &p, const QRectF &r, QColor fill)
{
    p.setPen(QPen(Qt::white, r.width() * 0.06));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(112));
    g.setColorAt(1, fill.darker(108));
    p.setBrush(g);
    // Half of the pen width, because a stroke straddles its outline. At 36 pixels the rim is 2.16
    // wide, and the inset of 1.08 brings its outer edge exactly to the edge of r.
    const qreal inset = r.width() * 0.03;
    p.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
}

// ---- main window ---------------------------------------------------------

void drawMainBackground(QPainter &p, const QString &slogan)
{
    // The bands add up to the picture's 723 rows: header 0 to 70, panel 70 to 694, footer 694 to
    // 723. Their order matters, as later fills cover earlier ones.
    const QRectF header(0, 0, 900, 70);
    QLinearGradient band(0, 0, 0, 70);
    band.setColorAt(0, Qt::white);
    band.setColorAt(1, QColor(236, 245, 252));
    p.fillRect(header, band);
    // The clip height of 68 keeps the pattern off the blue line below it. The triangles are
    // strongest at the right edge and gone at x = 560, so the part behind the mark stays plain.
    drawTessellation(p, QRectF(300, 0, 600, 68), 28, QColor(84, 182, 246, 70), QPointF(900, 0),
                     QPointF(560, 0));
    p.fillRect(QRectF(0, 68, 900, 2), blue);

    drawMark(p, QPointF(346, 35), 24);
    p.setPen(ink);
    p.setFont(uiFont(26, true));
    // A point given to drawText() is the left end of the baseline, not the top of the text, so the
    // letters stand above y = 37.
    p.drawText(QPointF(382, 37), QStringLiteral("Tessalink"));
    p.setPen(slate);
    p.setFont(uiFont(13));
    p.drawText(QPointF(384, 57), slogan);

    p.fillRect(QRectF(0, 70, 900, 624), panel);
    p.setPen(hairline);
    p.setBrush(Qt::NoBrush);
    // Half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps the antialiased
    // line crisp. The bottom edge falls on row 694, where the footer and its hairline cover it
    // next.
    p.drawRect(QRectF(4.5, 72.5, 891, 622));

    p.fillRect(QRectF(0, 694, 900, 29), QColor(246, 248, 249));
    p.fillRect(QRectF(0, 694, 900, 1), hairline);

    p.setPen(QColor(150, 172, 184));
    // Drawn last so that the border lies on top of all the bands; 0.5 + 899 lands in the last
    // column, 899.
    p.drawRect(QRectF(0.5, 0.5, 899, 722));
}

void drawTitleGlyph(QPainter &p, bool close, QColor colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        // Both strokes cross at 5.5, the middle of the 11-pixel picture.
        p.drawLine(QPointF(1.8, 1.8), QPointF(9.2, 9.2));
        p.drawLine(QPointF(9.2, 1.8), QPointF(1.8, 9.2));
    } else {
        p.drawLine(QPointF(1.5, 8.5), QPointF(9.5, 8.5));
    }
}

void drawStatusDot(QPainter &p, QColor fill, QColor rim)
{
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    // Laid out for the 12 x 12 canvas that doubledPicture() provides for a 24-pixel file: with its
    // one-pixel rim the dot spans 1 to 11.
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(3.5, 3, 3, 2.5));
}

// ---- tab bar -------------------------------------------------------------

void drawTab(QPainter &p, bool selected, bool first)
{
    QLinearGradient g(0, 0, 0, 70);
    if (selected) {
        g.setColorAt(0, blue.lighter(106));
        g.setColorAt(1, deepBlue);
    } else {
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(236, 243, 247));
    }
    p.fillRect(QRectF(0, 0, 100, 70), g);
    if (selected) {
        QPolygonF notch;
        // The notch takes the panel colour of the main background, so the tab seems to open toward
        // a page below it. The return then skips the separators and the blue line, which belong to
        // unselected tabs.
        notch << QPointF(43, 70) << QPointF(50, 63.5) << QPointF(57, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(panel);
        p.drawPolygon(notch);
        return;
    }
    QLinearGradient line(0, 0, 0, 70);
    // The gradient is anchored to the whole tab and not to the strip it fills. The strip therefore
    // starts at y = 8 with 8/35, about 23 percent, of the fade done, and is solid from y = 35 on.
    line.setColorAt(0, QColor(208, 216, 222, 0));
    line.setColorAt(0.5, hairline);
    line.setColorAt(1, hairline);
    p.fillRect(QRectF(99, 8, 1, 60), line);
    // With tabs side by side this highlight lies next to the separator in column 99 of the tab on
    // its left. The first tab has no such neighbour.
    if (!first)
        p.fillRect(QRectF(0, 8, 1, 60), QColor(255, 255, 255, 200));
    // Same rows and colour as the blue line under the header in drawMainBackground(); change them
    // together.
    p.fillRect(QRectF(0, 68, 100, 2), blue);
}

void drawDownloadIcon(QPainter &p, qreal s)
{
    drawBadge(p, QRectF(0, 0, s, s), green);
    // All measures are fractions of s, so the icon scales with it; this stroke is 3.24 pixels wide
    // at s = 36.
    p.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s * 0.5, s * 0.22), QPointF(s * 0.5, s * 0.58));
    QPolygonF head;
    // The tip at 0.61 lies a little below the shaft's end at 0.58, so the thick strokes merge into
    // one point.
    head << QPointF(s * 0.34, s * 0.45) << QPointF(s * 0.5, s * 0.61) << QPointF(s * 0.66, s * 0.45);
    p.drawPolyline(head);
    QPolygonF tray;
    tray << QPointF(s * 0.28, s * 0.62) << QPointF(s * 0.28, s * 0.74) << QPointF(s * 0.72, s * 0.74)
         << QPointF(s * 0.72, s * 0.62);
    p.drawPolyline(tray);
}

void drawToolsIcon(QPainter &p, qreal s)
{
    drawBadge(p, QRectF(0, 0, s, s), slate);
    const QPointF c(s / 2, s / 2);
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen sectors of 22.5 degrees alternate between tooth (even i, radius 0.29) and gap
    // (radius 0.22). Each sector adds the points at both of its ends. One sector ends on the angle
    // where the next begins, so the line joining them runs along the radius and forms the flank of
    // a tooth.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2) ? s * 0.22 : s * 0.29;
        const qreal a0 = qDegreesToRadians(360.0 / (teeth * 2) * (i - 0.5));
        const qreal a1 = qDegreesToRadians(360.0 / (teeth * 2) * (i + 0.5));
        const QPointF q0 = c + QPointF(r * qCos(a0), r * qSin(a0));
        const QPointF q1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        if (i == 0)
            gear.moveTo(q0);
        else
            gear.lineTo(q0);
        gear.lineTo(q1);
    }
    gear.closeSubpath();
    gear.addEllipse(c, s * 0.09, s * 0.09);
    // Odd-even filling counts the small circle inside the outline as a hole, so the badge shows
    // through the hub.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(gear);
}

void drawSerialIcon(QPainter &p, qreal s)
{
    drawBadge(p, QRectF(0, 0, s, s), deepBlue);
    QPainterPath shell;
    QPolygonF trapezoid;
    trapezoid << QPointF(s * 0.22, s * 0.36) << QPointF(s * 0.78, s * 0.36)
              << QPointF(s * 0.70, s * 0.64) << QPointF(s * 0.30, s * 0.64);
    shell.addPolygon(trapezoid);
    shell.closeSubpath();
    p.setPen(QPen(Qt::white, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(deepBlue);
    const qreal d = s * 0.07;
    // Five pins stand over four, the lower row moved by about half the spacing of 0.095. At 48
    // pixels the pins are 4.56 apart and 3.36 across, which leaves a gap between them.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(s * (0.31 + 0.095 * i), s * 0.445), d / 2, d / 2);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(s * (0.355 + 0.095 * i), s * 0.555), d / 2, d / 2);
    p.setBrush(Qt::white);
    // Starts at 0.64, the lower edge of the shell, so the two white shapes join.
    p.drawRect(QRectF(s * 0.46, s * 0.64, s * 0.08, s * 0.12));
}

// ---- side menu -----------------------------------------------------------

void drawBoard(QPainter &p, const QRectF &r, bool detailed);

void drawRobot(QPainter &p)
{
    // The coordinates fit the 20 x 24 canvas that main() passes, with the limbs mirrored about x =
    // 10. The face comes after the head because later shapes cover earlier ones.
    const QColor body = green;
    const QColor edge = deepGreen;
    p.setPen(QPen(edge, 0.8));
    p.setBrush(body);
    p.drawLine(QPointF(10, 1.6), QPointF(10, 4));
    p.drawEllipse(QPointF(10, 1.6), 1.2, 1.2);
    p.drawRoundedRect(QRectF(4, 4, 12, 7.5), 2, 2);
    p.drawRoundedRect(QRectF(5, 12.5, 10, 7), 1.2, 1.2);
    p.drawRoundedRect(QRectF(1.2, 13, 2.6, 6), 1.2, 1.2);
    p.drawRoundedRect(QRectF(16.2, 13, 2.6, 6), 1.2, 1.2);
    p.drawRect(QRectF(6.5, 19.5, 2.5, 3.5));
    p.drawRect(QRectF(11, 19.5, 2.5, 3.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(7.6, 7.6), 1.5, 1.5);
    p.drawEllipse(QPointF(12.4, 7.6), 1.5, 1.5);
    p.setBrush(ink);
    p.drawEllipse(QPointF(7.8, 7.8), 0.7, 0.7);
    p.drawEllipse(QPointF(12.6, 7.8), 0.7, 0.7);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRect(QRectF(7, 15, 6, 1.2));
}

void drawPenguin(QPainter &p)
{
    const QColor dark(38, 44, 50);
    const QColor amber(242, 176, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // Painted from back to front on a 20 x 24 canvas: dark body and head, white belly and eyes,
    // pupils, then beak and feet. Reordering the steps would hide parts.
    p.drawEllipse(QRectF(3, 5, 14, 17.5));
    p.drawEllipse(QRectF(5, 0.8, 10, 9.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 9, 8, 12));
    p.drawEllipse(QPointF(8.2, 5), 1.5, 1.7);
    p.drawEllipse(QPointF(11.8, 5), 1.5, 1.7);
    p.setBrush(dark);
    p.drawEllipse(QPointF(8.5, 5.3), 0.7, 0.8);
    p.drawEllipse(QPointF(11.5, 5.3), 0.7, 0.8);
    p.setBrush(amber);
    QPolygonF beak;
    beak << QPointF(8.3, 7.2) << QPointF(11.7, 7.2) << QPointF(10, 9.2);
    p.drawPolygon(beak);
    p.drawEllipse(QRectF(3.5, 20.5, 6, 3));
    p.drawEllipse(QRectF(10.5, 20.5, 6, 3));
}

void drawRing(QPainter &p, qreal size)
{
    const QPointF c(size / 2, size / 2);
    const qreal ring = size * 0.33;
    const qreal dot = size * 0.12;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(blue, size * 0.13));
    // drawArc() counts in sixteenths of a degree, counterclockwise from three o'clock. The arcs
    // cover 20 to 100, 140 to 220 and 260 to 340 degrees, which leaves gaps of 40 degrees centred
    // on 0, 120 and 240.
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(c.x() - ring, c.y() - ring, 2 * ring, 2 * ring), (i * 120 + 20) * 16, 80 * 16);
    p.setPen(QPen(Qt::white, size * 0.05));
    p.setBrush(deepBlue);
    for (int i = 0; i < 3; ++i) {
        const qreal a = qDegreesToRadians(i * 120.0);
        // The minus sign makes up for y growing downward, so these angles run counterclockwise
        // like those of drawArc() and the dots land in the gaps.
        p.drawEllipse(c + QPointF((ring + dot * 0.6) * qCos(a), -(ring + dot * 0.6) * qSin(a)), dot, dot);
    }
}

void drawTiles(QPainter &p)
{
    const QColor tones[4] = {blue, green, softBlue, slate};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(tones[i]);
        // The remainder picks the column and the integer quotient the row, both 11 pixels apart:
        // tile 3 starts at (12.5, 11.5).
        p.drawRoundedRect(QRectF(1.5 + (i % 2) * 11, 0.5 + (i / 2) * 11, 10, 10), 1.5, 1.5);
    }
}

void drawChip(QPainter &p, qreal s)
{
    const qreal body = s * 0.6;
    // Centres the body: at s = 204 it is 122.4 wide and starts at 40.8, which leaves room for pins
    // 30.6 long.
    const qreal origin = (s - body) / 2;
    const qreal pin = s * 0.085;
    const qreal pinLength = s * 0.15;
    p.setPen(Qt::NoPen);
    p.setBrush(softBlue.darker(115));
    for (int i = 0; i < 4; ++i) {
        const qreal offset = origin + body * (0.16 + 0.23 * i) - pin / 2 + pin * 0.2;
        // One offset places four pins, along x for top and bottom and along y for the two sides.
        // Each pin reaches two pixels under the body, which is painted afterwards and hides the
        // overlap, so no seam shows.
        p.drawRoundedRect(QRectF(offset, origin - pinLength, pin, pinLength + 2), pin * 0.3, pin * 0.3);
        p.drawRoundedRect(QRectF(offset, origin + body - 2, pin, pinLength + 2), pin * 0.3, pin * 0.3);
        p.drawRoundedRect(QRectF(origin - pinLength, offset, pinLength + 2, pin), pin * 0.3, pin * 0.3);
        p.drawRoundedRect(QRectF(origin + body - 2, offset, pinLength + 2, pin), pin * 0.3, pin * 0.3);
    }
    QLinearGradient g(0, origin, 0, origin + body);
    g.setColorAt(0, ink.lighter(125));
    g.setColorAt(1, ink);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(origin, origin, body, body), s * 0.05, s * 0.05);
    p.setBrush(green);
    p.drawEllipse(QPointF(origin + body * 0.18, origin + body * 0.18), s * 0.035, s * 0.035);
    p.setPen(Qt::white);
    p.setFont(uiFont(qRound(s * 0.17), true));
    p.drawText(QRectF(origin, origin, body, body), Qt::AlignCenter, QStringLiteral("BIN"));
}

// ---- board drawing -------------------------------------------------------

// A stylised development board: green PCB, processor, memory, connectors and
// pin headers. `detailed` adds the small parts that only show when large.
void drawBoard(QPainter &p, const QRectF &r, bool detailed)
{
    // One unit is a hundredth of the width and serves for y as well, so the parts keep their
    // proportions whatever the shape of r.
    const qreal u = r.width() / 100.0;
    auto at = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(r.left() + x * u, r.top() + y * u, w * u, h * u);
    };
    // The board's height in units: 390 x 250 gives u = 3.9 and about 64.1. Parts near the bottom
    // are placed from this value, the others from the top. Below 60 units the card slot, which
    // starts at height - 16, would run into the Ethernet jack, which ends at 44.
    const qreal height = r.height() / u;
    p.save();
    QLinearGradient pcb(r.topLeft(), r.bottomRight());
    pcb.setColorAt(0, QColor(58, 128, 76));
    pcb.setColorAt(1, QColor(34, 96, 58));
    // At least one pixel wide, because u is just 0.21 in the smallest icon and the outline would
    // otherwise fade away.
    p.setPen(QPen(QColor(24, 70, 42), qMax(1.0, u * 0.3)));
    p.setBrush(pcb);
    p.drawRoundedRect(r, 3 * u, 3 * u);

    if (detailed) {
        p.setPen(QPen(QColor(120, 190, 130, 90), u * 0.25));
        // The traces are drawn before the chips, so the processor and memory painted later hide
        // the parts that run beneath them.
        for (int i = 0; i < 6; ++i) {
            const qreal y = 18 + i * 3.0;
            p.drawLine(QPointF(r.left() + 24 * u, r.top() + y * u), QPointF(r.left() + 40 * u, r.top() + y * u));
            p.drawLine(QPointF(r.left() + 60 * u, r.top() + y * u), QPointF(r.left() + 72 * u, r.top() + (y + 8) * u));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 190));
        for (QPointF hole : {QPointF(4, 4), QPointF(96, 4), QPointF(4, height - 4), QPointF(96, height - 4)}) {
            p.drawEllipse(QPointF(r.left() + hole.x() * u, r.top() + hole.y() * u), 2 * u, 2 * u);
            p.setBrush(QColor(30, 40, 40));
            p.drawEllipse(QPointF(r.left() + hole.x() * u, r.top() + hole.y() * u), 1.1 * u, 1.1 * u);
            // Back to the ring colour for the next hole, as the dark centre has just replaced it.
            p.setBrush(QColor(200, 200, 190));
        }
    }

    // processor with its heat spreader
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 48));
    p.drawRoundedRect(at(40, 12, 22, 22), u, u);
    QLinearGradient lid(at(43, 15, 16, 16).topLeft(), at(43, 15, 16, 16).bottomRight());
    lid.setColorAt(0, QColor(200, 206, 210));
    lid.setColorAt(1, QColor(150, 158, 164));
    p.setBrush(lid);
    p.drawRoundedRect(at(43, 15, 16, 16), 0.8 * u, 0.8 * u);
    if (detailed) {
        p.setPen(QColor(90, 100, 108));
        // The floor of 6 pixels keeps the font from shrinking to nothing on a small board; at u =
        // 3.9 the size is 9.
        p.setFont(uiFont(qMax(6, qRound(2.2 * u)), true));
        p.drawText(at(43, 15, 16, 16), Qt::AlignCenter, QStringLiteral("CRVS"));
    }

    // memory chips
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 34, 38));
    p.drawRect(at(66, 13, 12, 8));
    p.drawRect(at(66, 25, 12, 8));
    p.drawRect(at(24, 40, 12, 7));

    // pin header along the top edge
    p.setBrush(QColor(28, 30, 32));
    p.drawRect(at(10, 3, 50, 5));
    p.setBrush(gold);
    // Two rows of twelve pins. The last column starts at 11.5 + 44 = 55.5 and ends at 57.1, inside
    // the strip that ends at 60.
    for (int i = 0; i < 12; ++i) {
        p.drawRect(at(11.5 + i * 4, 4.2, 1.6, 1.2));
        p.drawRect(at(11.5 + i * 4, 6.0, 1.6, 1.2));
    }

    // connectors on the left edge: USB, serial, power
    p.setBrush(QColor(196, 202, 206));
    // A negative x makes the sockets stick out two units beyond the board, as the Ethernet jack
    // does on the right by ending at 102. Callers have to leave that margin around r.
    p.drawRect(at(-2, 14, 10, 7));
    p.drawRect(at(-2, 26, 12, 9));
    p.setBrush(QColor(40, 44, 48));
    p.drawRect(at(0, 16.5, 6, 2));
    p.drawEllipse(at(1, 40, 8, 8));
    p.setBrush(QColor(70, 110, 200));
    p.drawRect(at(1, 27.5, 7, 6));

    // SD card slot at the bottom right
    p.setBrush(QColor(180, 186, 190));
    p.drawRect(at(74, height - 16, 20, 13));
    p.setBrush(QColor(56, 84, 99));
    p.drawRect(at(77, height - 14, 14, 11));

    // boot switch and status lights
    p.setBrush(QColor(220, 60, 50));
    p.drawRect(at(48, height - 12, 8, 5));
    p.setBrush(Qt::white);
    p.drawRect(at(49, height - 11, 2.5, 3));
    p.setBrush(green.lighter(130));
    p.drawEllipse(at(62, height - 10, 2.4, 2.4));
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(at(66, height - 10, 2.4, 2.4));
    if (detailed) {
        p.setPen(QColor(230, 240, 230));
        p.setFont(uiFont(qMax(6, qRound(2.0 * u))));
        p.drawText(at(47, height - 6.5, 12, 4), Qt::AlignCenter, QStringLiteral("S2"));
        p.drawText(at(10, 27.5, 12, 6), Qt::AlignCenter, QStringLiteral("UART"));
    }

    if (detailed) {
        // display connector and a scatter of small parts
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 232, 220));
        p.drawRect(at(14, height - 13, 26, 6));
        p.setBrush(QColor(190, 160, 90));
        // The last contact ends at 15.2 + 23.1 + 1.0 = 39.3, just inside the connector's edge at
        // 40.
        for (int i = 0; i < 12; ++i)
            p.drawRect(at(15.2 + i * 2.1, height - 11.5, 1.0, 3));
        p.setBrush(QColor(170, 140, 100));
        for (int i = 0; i < 5; ++i) {
            p.drawRect(at(40 + i * 4.5, 38, 2.4, 1.4));
            p.drawRect(at(40 + i * 4.5, 41, 2.4, 1.4));
        }
        p.setBrush(QColor(60, 62, 66));
        for (int i = 0; i < 4; ++i)
            p.drawRect(at(66 + i * 3.5, 37, 2, 3));
    }

    // Ethernet jack on the right edge
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 202, 206));
    p.drawRect(at(88, 30, 14, 14));
    p.setBrush(QColor(40, 44, 48));
    p.drawRect(at(90, 33, 10, 8));
    p.restore();
}

// A soft elliptic shadow on the floor under a drawn object.
void drawFloorShadow(QPainter &p, QPointF centre, qreal radius, qreal flatness)
{
    // Gradient and circle are both built around the origin. translate() comes before scale(), so
    // the shape is flattened but the position of its centre is not. A radius of 70 with a flatness
    // of 0.14 reaches 9.8 pixels above and below the centre.
    QRadialGradient shadow(QPointF(0, 0), radius);
    shadow.setColorAt(0, QColor(40, 70, 90, 65));
    shadow.setColorAt(1, QColor(40, 70, 90, 0));
    p.save();
    p.translate(centre);
    p.scale(1.0, flatness);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(0, 0), radius, radius);
    p.restore();
}

// ---- pages ---------------------------------------------------------------

void drawHomeBackground(QPainter &p, const QString &headline, const QString &subline)
{
    p.fillRect(QRectF(0, 0, 690, 554), Qt::white);
    QLinearGradient top(0, 0, 0, 142);
    top.setColorAt(0, QColor(232, 245, 254));
    top.setColorAt(1, Qt::white);
    p.fillRect(QRectF(0, 0, 690, 142), top);
    drawTessellation(p, QRectF(380, 0, 310, 140), 34, QColor(84, 182, 246, 60), QPointF(690, 0),
                     QPointF(430, 100));
    drawFloorShadow(p, QPointF(564, 122), 70, 0.14);
    p.save();
    // Turns the board 8 degrees counterclockwise about its own centre, which is 494 + 66 = 560
    // across and 28 + 42 = 70 down. The shadow was drawn before the turn, so it stays level and
    // lies beneath the board.
    p.translate(560, 70);
    p.rotate(-8);
    p.translate(-560, -70);
    drawBoard(p, QRectF(494, 28, 132, 84), false);
    p.restore();

    p.setPen(ink);
    p.setFont(uiFont(28, true));
    p.drawText(QPointF(22, 66), headline);
    p.setPen(slate);
    p.setFont(uiFont(14));
    p.drawText(QPointF(23, 96), subline);
    p.fillRect(QRectF(23, 112, 44, 4), green);
    p.fillRect(QRectF(71, 112, 14, 4), blue);

    p.setPen(hairline);
    p.setBrush(Qt::NoBrush);
    // The top edge covers row 141, the last row of the tinted header, so the framed area below it
    // is plain white.
    p.drawRect(QRectF(21.5, 141.5, 661, 396));
}

void drawViewBackground(QPainter &p)
{
    QLinearGradient g(0, 0, 0, 561);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(242, 247, 250));
    p.fillRect(QRectF(0, 0, 690, 561), g);
    // The pattern fills the lower right corner and fades toward the upper left, leaving the rest
    // of the page plain.
    drawTessellation(p, QRectF(430, 380, 260, 181), 30, QColor(84, 182, 246, 40), QPointF(690, 561),
                     QPointF(520, 420));
}

void drawAbout(QPainter &p)
{
    p.fillRect(QRectF(0, 0, 690, 607), Qt::white);
    QLinearGradient stage(0, 0, 0, 567);
    stage.setColorAt(0, QColor(236, 247, 254));
    // Falls at y = 198: the tint at the top fades to white there, and a second one builds up
    // toward the bottom of the stage.
    stage.setColorAt(0.35, Qt::white);
    stage.setColorAt(1, QColor(226, 240, 250));
    p.fillRect(QRectF(0, 0, 690, 567), stage);
    drawTessellation(p, QRectF(0, 300, 690, 267), 40, QColor(84, 182, 246, 45), QPointF(345, 567),
                     QPointF(345, 330));

    drawMark(p, QPointF(62, 70), 34);
    p.setPen(ink);
    p.setFont(uiFont(32, true));
    p.drawText(QPointF(110, 68), QStringLiteral("Tessalink"));
    p.setPen(slate);
    p.setFont(uiFont(15));
    p.drawText(QPointF(112, 96), QStringLiteral("The USB companion for Corvidstone ARM development boards"));
    p.fillRect(QRectF(112, 110, 44, 4), green);
    p.fillRect(QRectF(160, 110, 14, 4), blue);

    const QRectF board(150, 170, 390, 250);
    // The flattened ellipse reaches from about y = 411 to 469. Its upper part goes under the
    // board, which ends at 420 and is drawn next, and it stops just above the caption at 470.
    drawFloorShadow(p, QPointF(345, 440), 240, 0.12);
    drawBoard(p, board, true);

    p.setPen(slate);
    p.setFont(uiFont(13));
    p.drawText(QRectF(0, 470, 690, 24), Qt::AlignCenter,
               QStringLiteral("Flash Android, Linux, Ubuntu and Windows CE images, or run your own program."));

    // Takes the last 40 of the picture's 607 rows, right where the stage ends.
    p.fillRect(QRectF(0, 567, 690, 40), QColor(52, 80, 96));
    p.setPen(QColor(206, 220, 228));
    p.setFont(uiFont(12));
    // On the line of the version that the About view writes into the band's
    // lower part (its bottom 24 pixels, once the picture fills the view).
    p.drawText(QRectF(20, 583, 420, 24), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Corvidstone boards  ·  Hyperload USB download mode"));
}

void drawTerminal(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The window's own shape moved by 2 and 4 pixels, drawn first so that it shows as a shadow at
    // the right and bottom.
    p.drawRoundedRect(QRectF(6, 10, 72, 64), 7, 7);
    p.setBrush(QColor(34, 46, 54));
    p.drawRoundedRect(QRectF(4, 6, 72, 64), 7, 7);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(4, 6, 72, 16), 7, 7);
    // Squares off the lower corners of the title bar, which should be round at the top alone. The
    // two shapes overlap, and under the path's default odd-even rule that overlap would stay
    // unfilled, so simplified() merges them into one outline before drawing.
    bar.addRect(QRectF(4, 14, 72, 8));
    p.setBrush(blue);
    p.drawPath(bar.simplified());
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(13 + i * 8, 14), 2.4, 2.4);
    p.setPen(QPen(green, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF prompt;
    prompt << QPointF(14, 34) << QPointF(24, 42) << QPointF(14, 50);
    p.drawPolyline(prompt);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 51), QPointF(44, 51));
    p.setPen(QPen(QColor(255, 255, 255, 90), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 61), QPointF(58, 61));
}

void drawSdCard(QPainter &p)
{
    QPainterPath card;
    card.moveTo(52, 24);
    card.lineTo(168, 24);
    // Cuts the upper right corner at 45 degrees, 40 pixels each way. The curves further down round
    // the bottom corners by 12 pixels and the upper left one by 4.
    card.lineTo(208, 64);
    card.lineTo(208, 228);
    card.quadTo(208, 240, 196, 240);
    card.lineTo(60, 240);
    card.quadTo(48, 240, 48, 228);
    card.lineTo(48, 28);
    card.quadTo(48, 24, 52, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    // A shifted copy of the same outline serves as the shadow, so it follows any change to the
    // card's shape.
    p.drawPath(card.translated(6, 8));
    QLinearGradient body(0, 24, 0, 240);
    body.setColorAt(0, QColor(70, 100, 116));
    body.setColorAt(1, QColor(44, 68, 82));
    p.setBrush(body);
    p.drawPath(card);
    p.setBrush(gold);
    // The last contact ends at 62 + 102 + 11 = 175. At y = 36 the cut corner has reached x = 180,
    // so the row still fits on the card.
    for (int i = 0; i < 7; ++i)
        p.drawRoundedRect(QRectF(62 + i * 17, 36, 11, 30), 2, 2);
    QRectF label(62, 92, 132, 134);
    p.setBrush(blue);
    p.drawRoundedRect(label, 8, 8);
    p.setPen(Qt::white);
    p.setFont(uiFont(44, true));
    p.drawText(QRectF(62, 100, 132, 60), Qt::AlignCenter, QStringLiteral("SD"));
    // a pen writing a line: what the tool does to the card
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, 196), QPointF(132, 196));
    p.save();
    // The pen is drawn lying flat with its origin where the tip meets the barrel, then turned by
    // 45 degrees. The point at (-14, 0) ends up near (140, 192), close to the end of the written
    // line at (132, 196), and the barrel rises to the right.
    p.translate(150, 182);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawRoundedRect(QRectF(0, -8, 52, 16), 3, 3);
    p.setBrush(QColor(250, 250, 250));
    QPolygonF tip;
    tip << QPointF(0, -8) << QPointF(-14, 0) << QPointF(0, 8);
    p.drawPolygon(tip);
    p.setBrush(ink);
    p.drawEllipse(QPointF(-12, 0), 2.5, 2.5);
    p.restore();
}

} // namespace

int main(int argc, char *argv[])
{
    // Always offscreen: other platforms find fonts through other databases
    // and render text differently, so the pictures would depend on the
    // desktop the generator runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1)
        outputDirectory = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        iconsDirectory = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outputDirectory);
    if (!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        std::fprintf(stderr, "warning: font WenQuanYi Micro Hei is missing; text will differ\n");

    picture("icon.png", 78, 78, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 78);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(228, 240, 248));
        p.setPen(QPen(softBlue, 1.5));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(3.5, 3.5, 71, 71), 16, 16);
        drawMark(p, QPointF(39, 39), 27);
    });
    picture("background.png", 900, 723, [](QPainter &p) {
        drawMainBackground(p, QStringLiteral("One-click flashing for Corvidstone boards"));
    });
    picture("background-cn.png", 900, 723, [](QPainter &p) {
        drawMainBackground(p, QStringLiteral("Corvidstone 开发板一键烧写工具"));
    });
    picture("close_normal.png", 11, 11, [](QPainter &p) { drawTitleGlyph(p, true, slate); });
    picture("close_clicked.png", 11, 11, [](QPainter &p) { drawTitleGlyph(p, true, Qt::white); });
    picture("mini_normal.png", 11, 11, [](QPainter &p) { drawTitleGlyph(p, false, slate); });
    picture("mini_clicked.png", 11, 11, [](QPainter &p) { drawTitleGlyph(p, false, Qt::white); });
    doubledPicture("connected_icon.png", 24, 24, [](QPainter &p) { drawStatusDot(p, green, deepGreen); });
    doubledPicture("disconnected_icon.png", 24, 24,
                   [](QPainter &p) { drawStatusDot(p, pressRed, pressRed.darker(130)); });
    picture("tabnormal.png", 100, 70, [](QPainter &p) { drawTab(p, false, false); });
    picture("tabnormal_1btn.png", 100, 70, [](QPainter &p) { drawTab(p, false, true); });
    picture("tabselected.png", 100, 70, [](QPainter &p) { drawTab(p, true, false); });
    picture("tabdownload_icon.png", 36, 36, [](QPainter &p) { drawDownloadIcon(p, 36); });
    picture("serialport_icon.png", 48, 48, [](QPainter &p) { drawSerialIcon(p, 48); });
    picture("tabtools_icon.png", 36, 36, [](QPainter &p) { drawToolsIcon(p, 36); });
    picture("mote210_icon.png", 24, 19, [](QPainter &p) { drawBoard(p, QRectF(1.5, 2, 21, 15), false); });
    picture("android_logo.png", 20, 24, [](QPainter &p) { drawRobot(p); });
    picture("wince_icon.png", 24, 22, [](QPainter &p) { drawTiles(p); });
    picture("linux_logo.png", 20, 24, [](QPainter &p) { drawPenguin(p); });
    picture("ubuntu_logo.png", 26, 26, [](QPainter &p) { drawRing(p, 26); });
    picture("nonos.png", 204, 204, [](QPainter &p) { drawChip(p, 204); });
    picture("homeviewbackground.png", 690, 554, [](QPainter &p) {
        drawHomeBackground(p, QStringLiteral("Welcome to Tessalink"),
                           QStringLiteral("Flash, run and boot your Corvidstone board over a single USB cable."));
    });
    picture("homeviewbackground-cn.png", 690, 554, [](QPainter &p) {
        drawHomeBackground(p, QStringLiteral("欢迎使用 Tessalink"),
                           QStringLiteral("一根 USB 线，为 Corvidstone 开发板烧写系统、运行程序、快速启动。"));
    });
    picture("viewbackground.png", 690, 561, [](QPainter &p) { drawViewBackground(p); });
    picture("aboueme.png", 690, 607, [](QPainter &p) { drawAbout(p); });
    picture("cardscribe.png", 256, 256, [](QPainter &p) { drawSdCard(p); });
    picture("putty.png", 80, 80, [](QPainter &p) { drawTerminal(p); });
    // Transparent filler that the pages stretch to give table rows their height.
    picture("spacer.png", 1, 1, [](QPainter &) {});
    failed = !writeAppIcons(iconsDirectory) || failed;
    return failed ? 1 : 0;
}
