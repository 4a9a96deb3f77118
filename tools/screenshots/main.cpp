// Renders the program's windows and widgets offscreen into PNG files, so the
// program can be looked at without a display:
//   screenshots [output directory] [area ...]
#include "tools/screenshots/shots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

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
}

ShotRegistrar::ShotRegistrar(const char *area, ShotFunction function)
{
    registry().push_back({QString::fromLatin1(area), function});
}

QString shotDirectory() { return outputDirectory; }

void saveShot(QWidget *widget, const QString &name)
{
    widget->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = QDir(outputDirectory).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty())
        outputDirectory = args.takeFirst();
    QDir().mkpath(outputDirectory);
    std::sort(registry().begin(), registry().end(),
              [](const Entry &a, const Entry &b) { return a.area < b.area; });
    for (const Entry &entry : registry()) {
        if (args.isEmpty() || args.contains(entry.area))
            entry.function();
    }
    return 0;
}
