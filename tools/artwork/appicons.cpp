#include "appicons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>

namespace {

// The design, in the window icon's own 78-pixel box; every size is this
// scaled, and the SVG states the same shapes.
constexpr qreal box = 78;
const QRectF tile(3.5, 3.5, 71, 71);
constexpr qreal tileCorner = 16;
constexpr qreal tileEdge = 1.5;
const QPointF centre(39, 39);
constexpr qreal radius = 27;
constexpr qreal seam = radius * 0.07; // the white lines between the triangles
constexpr qreal hub = radius * 0.22;
constexpr qreal axle = radius * 0.1;

// The generator's palette, as the window icon uses it.
const QColor blue(0x54, 0xB6, 0xF6);
const QColor deepBlue(0x2F, 0x8F, 0xD8);
const QColor softBlue(0x7D, 0xB9, 0xD8);
const QColor green(0x88, 0xC0, 0x3B);
const QColor ink(44, 72, 88);
const QColor tileTop(Qt::white);
const QColor tileBottom(228, 240, 248);
const QColor tones[6] = {blue, deepBlue, softBlue, blue, deepBlue, green};

QPolygonF triangle(int i)
{
    const auto corner = [](int k) {
        const qreal angle = qDegreesToRadians(60.0 * (k % 6) - 90.0);
        return centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    };
    return QPolygonF({centre, corner(i), corner(i + 1)});
}

void paint(QPainter &p)
{
    QLinearGradient g(0, 0, 0, box);
    g.setColorAt(0, tileTop);
    g.setColorAt(1, tileBottom);
    p.setPen(QPen(softBlue, tileEdge));
    p.setBrush(g);
    p.drawRoundedRect(tile, tileCorner, tileCorner);
    p.setPen(QPen(Qt::white, seam, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 6; ++i) {
        p.setBrush(tones[i]);
        p.drawPolygon(triangle(i));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, hub, hub);
    p.setBrush(ink);
    p.drawEllipse(centre, axle, axle);
}

bool writePng(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / box, size / box);
        paint(p);
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    return out.save(path, "PNG", 0);
}

QString number(qreal value) { return QString::number(value, 'g', 6); }
QString colour(const QColor &c) { return c.name(QColor::HexRgb); }

QString svg()
{
    QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
            "  <defs>\n"
            "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"%1\" "
            "gradientUnits=\"userSpaceOnUse\">\n"
            "      <stop offset=\"0\" stop-color=\"%2\"/>\n"
            "      <stop offset=\"1\" stop-color=\"%3\"/>\n"
            "    </linearGradient>\n"
            "  </defs>\n")
            .arg(number(box), colour(tileTop), colour(tileBottom));
    text +=
        QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"url(#tile)\" "
                       "stroke=\"%6\" stroke-width=\"%7\"/>\n")
            .arg(number(tile.x()), number(tile.y()), number(tile.width()), number(tile.height()),
                 number(tileCorner), colour(softBlue), number(tileEdge));
    text += QStringLiteral("  <g stroke=\"#ffffff\" stroke-width=\"%1\" stroke-linejoin=\"round\" "
                           "stroke-linecap=\"round\">\n")
                .arg(number(seam));
    for (int i = 0; i < 6; ++i) {
        QStringList points;
        for (const QPointF &point : triangle(i))
            points << number(point.x()) + QLatin1Char(',') + number(point.y());
        text += QStringLiteral("    <polygon points=\"%1\" fill=\"%2\"/>\n")
                    .arg(points.join(QLatin1Char(' ')), colour(tones[i]));
    }
    text += QStringLiteral("  </g>\n");
    for (const auto &[r, fill] : {std::pair{hub, QColor(Qt::white)}, std::pair{axle, ink}})
        text += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                    .arg(number(centre.x()), number(centre.y()), number(r), colour(fill));
    return text + QStringLiteral("</svg>\n");
}

bool writeSvg(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(svg().toUtf8()) >= 0
           && file.flush();
}

} // namespace

QList<int> appIconSizes() { return {16, 24, 32, 48, 64, 128, 256, 512}; }

bool writeAppIcons(const QString &directory)
{
    QDir().mkpath(directory);
    const QDir dir(directory);
    bool ok = true;
    for (int size : appIconSizes()) {
        const QString path = dir.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!writePng(path, size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    const QString path = dir.filePath(QStringLiteral("scalable.svg"));
    if (!writeSvg(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ok = false;
    }
    return ok;
}
