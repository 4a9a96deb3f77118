// Renders the program's windows and widgets offscreen into PNG files, so the
// program can be looked at without a display:
//   screenshots [output directory] [area ...]
// The whole set, the same bytes on every run of the same build:
//   rm -f docs/screenshots/*.png && build/bin/screenshots docs/screenshots
#include "tools/screenshots/shots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
struct Entry {
    QString area;
    ShotFunction function;
};
std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}
QString outputDirectory = QStringLiteral("docs/screenshots");
QStringList written;
}

ShotRegistrar::ShotRegistrar(const char *area, ShotFunction function)
{
    registry().push_back({QString::fromLatin1(area), function});
}

QString shotDirectory() { return outputDirectory; }

QPalette darkPalette()
{
    QPalette dark(QColor(53, 53, 56));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::WindowText, QColor(232, 232, 232));
        dark.setColor(group, QPalette::Text, QColor(232, 232, 232));
        dark.setColor(group, QPalette::ButtonText, QColor(232, 232, 232));
        dark.setColor(group, QPalette::Base, QColor(34, 34, 36));
        dark.setColor(group, QPalette::Highlight, QColor(61, 111, 196));
    }
    return dark;
}

QString scratchDirectory() { return QDir::tempPath() + QStringLiteral("/tessalink-screenshots"); }

namespace {
void writeImage(QImage image, const QString &name)
{
    const QString path = QDir(outputDirectory).filePath(name + QStringLiteral(".png"));
    // The resolution written into the file would otherwise follow the screen
    // the platform reports; 96 dpi whatever the machine.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    } else {
        written << QFileInfo(path).fileName();
        std::printf("%s\n", qPrintable(path));
    }
}

void writeShot(QWidget *widget, const QString &name, const QRect &region = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    writeImage(widget->grab(region).toImage(), name);
}

// Empties the scratch directory, refusing one that is a link or not ours, so
// the program never removes what another user put at that name.
bool freshScratchDirectory()
{
    const QString path = scratchDirectory();
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        std::fprintf(stderr, "%s is not a directory of this program\n", qPrintable(path));
        return false;
    }
#ifdef Q_OS_UNIX
    if (info.exists() && info.ownerId() != ::getuid()) {
        std::fprintf(stderr, "%s belongs to another user\n", qPrintable(path));
        return false;
    }
#endif
    QDir(path).removeRecursively();
    return QDir().mkpath(path);
}
} // namespace

void saveShot(QWidget *widget, const QString &name)
{
    widget->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    writeShot(widget, name);
}

void saveShotNow(QWidget *widget, const QString &name) { writeShot(widget, name); }

void saveImage(const QImage &image, const QString &name) { writeImage(image, name); }

void saveShotRegion(QWidget *widget, const QRect &region, const QString &name)
{
    widget->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    writeShot(widget, name, region);
}

int main(int argc, char *argv[])
{
    // Always offscreen: another platform finds other fonts and another
    // screen, and the pictures would depend on the desktop they are made on.
    // A copy of this program run for the pictures of a scaled screen gets
    // one screen of that size and scale (see shots_mainwindow.cpp).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString screen = qEnvironmentVariable(scaledScreenVariable);
    if (!screen.isEmpty()) {
        const QString config = QDir::tempPath() + QStringLiteral("/tessalink-screenshots-screen.json");
        QFile file(config);
        const QSize size(screen.section('x', 0, 0).toInt(),
                         screen.section('x', 1).section('@', 0, 0).toInt());
        const QByteArray json =
            QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, )"
                           R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(size.width())
                .arg(size.height())
                .toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            return 1;
        file.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
        qputenv("QT_SCALE_FACTOR", screen.section('@', 1).toLatin1());
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty())
        outputDirectory = args.takeFirst();
    QDir().mkpath(outputDirectory);
    if (!freshScratchDirectory())
        return 1;
    std::sort(registry().begin(), registry().end(),
              [](const Entry &a, const Entry &b) { return a.area < b.area; });
    for (const Entry &entry : registry()) {
        if (args.isEmpty() || args.contains(entry.area))
            entry.function();
    }
    QDir(scratchDirectory()).removeRecursively();
    // Pictures no shot wrote any more are named, not removed: the directory
    // is the caller's.
    if (args.isEmpty()) {
        const QStringList present = QDir(outputDirectory).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString &name : present) {
            if (!written.contains(name))
                std::fprintf(stderr, "not rendered by this run: %s\n", qPrintable(name));
        }
    }
    return 0;
}
