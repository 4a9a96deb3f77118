#include "tests/support/messageboxcatcher.h"
#include "tests/support/solidpixmap.h"
#include "utilities/appbutton.h"
#include "utilities/misctoolswidget.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
// The smallest distance, in RGB space, between `colour` and any pixel of
// `area`: small when that colour was painted there.
double closest(const QImage &image, const QRect &area, QColor colour)
{
    double best = 1e9;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, std::hypot(std::hypot(c.red() - colour.red(),
                                                        c.green() - colour.green()),
                                             c.blue() - colour.blue()));
        }
    }
    return best;
}

// A stand-in tool: a script that appends a line to `marker` each time it runs.
void writeTool(const QString &path, const QString &marker)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString("#!/bin/sh\necho ran >> '%1'\n").arg(marker).toUtf8());
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

int linesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}
}

class TestMiscTools : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        const QString dir = QCoreApplication::applicationDirPath() + "/";
        QFile::remove(dir + "CardScribe");
        QFile::remove(dir + "putty");
    }

    // Held down, the picture moves one pixel right and down and the pressed
    // picture and the blue caption are used.
    void buttonLook_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("up") << false;
        QTest::newRow("held down") << true;
    }
    void buttonLook()
    {
        QFETCH(bool, down);
        AppButton button("CardScribe", solidPixmap(Qt::red, 256), solidPixmap(Qt::green, 256), nullptr);
        button.setDown(down);
        const QImage image = button.grab().toImage();
        const int left = (button.width() - 64) / 2 + (down ? 1 : 0);
        const int top = down ? 1 : 0;
        const QColor picture = down ? QColor(Qt::green) : QColor(Qt::red);
        QCOMPARE(image.pixelColor(left, top), picture);
        QCOMPARE(image.pixelColor(left + 63, top + 63), picture);
        QVERIFY(image.pixelColor(left - 1, top + 30) != picture);
        QVERIFY(image.pixelColor(left + 64, top + 30) != picture);
        const QRect captionArea(0, 69, button.width(), button.height() - 69);
        const double toBlack = closest(image, captionArea, QColor(0, 0, 0));
        const double toBlue = closest(image, captionArea, QColor(11, 152, 230));
        if (down) {
            QVERIFY2(toBlue < 40 && toBlack > 100, qPrintable(QString("%1 %2").arg(toBlue).arg(toBlack)));
        } else {
            QVERIFY2(toBlack < 40 && toBlue > 100, qPrintable(QString("%1 %2").arg(toBlue).arg(toBlack)));
        }
    }

    // A caption wider than the picture sets the button's width and is shown
    // whole, from the button's left edge to its right edge.
    void longCaptionIsWhole()
    {
        AppButton button("WWWWWWWWWWWW", solidPixmap(Qt::red, 64), solidPixmap(Qt::red, 64), nullptr);
        QVERIFY(button.width() > 64);
        const QImage image = button.grab().toImage();
        const int w = button.width();
        const QRect captionArea(0, 69, w, button.height() - 69);
        QVERIFY(closest(image, captionArea.intersected(QRect(0, 0, 2, 200)), Qt::black) < 150);
        QVERIFY(closest(image, captionArea.intersected(QRect(w - 2, 0, 2, 200)), Qt::black) < 150);
    }

    // Buttons stand on one row, 40 pixels apart; a caption wider than the
    // picture widens its button and pushes the next one right.
    void layoutFollowsWidths_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("small font") << 9;
        QTest::newRow("large font") << 40;
    }
    void layoutFollowsWidths()
    {
        QFETCH(int, pixelSize);
        QWidget window;
        QFont font = window.font();
        font.setPixelSize(pixelSize);
        window.setFont(font);
        MiscToolsWidget page(&window);
        page.setGeometry(5, 73, 890, 621);
        window.show();
        const QList<AppButton *> buttons = page.findChildren<AppButton *>();
        QCOMPARE(buttons.size(), 2);
        const QFontMetrics metrics(font);
        const int captionWidth = metrics.horizontalAdvance(QStringLiteral("CardScribe"));
        QCOMPARE(buttons[0]->width(), std::max(64, captionWidth));
        QCOMPARE(buttons[0]->height(), metrics.ascent() + metrics.descent() + 69);
        QCOMPARE(buttons[0]->pos(), QPoint(40, 40));
        QCOMPARE(buttons[1]->pos(), QPoint(40 + buttons[0]->width() + 40, 40));
        if (pixelSize > 20)
            QVERIFY(buttons[0]->width() > 64);
    }

    // Each launcher starts its own tool from beside the program, once per
    // click.
    void launchesToolBeside_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("tool");
        QTest::newRow("CardScribe") << 0 << "CardScribe";
        QTest::newRow("putty") << 1 << "putty";
    }
    void launchesToolBeside()
    {
        QFETCH(int, button);
        QFETCH(QString, tool);
        QTemporaryDir temp;
        const QString marker = temp.filePath("ran");
        writeTool(QCoreApplication::applicationDirPath() + "/" + tool, marker);
        MiscToolsWidget page(nullptr);
        page.show();
        AppButton *launcher = page.findChildren<AppButton *>().at(button);
        QTest::mouseClick(launcher, Qt::LeftButton);
        QTRY_COMPARE(linesIn(marker), 1);
        QTest::mouseClick(launcher, Qt::LeftButton);
        QTRY_COMPARE(linesIn(marker), 2);
    }

    // The terminal program may come from the PATH, but one beside the
    // program wins.
    void puttyFromPath()
    {
        QTemporaryDir temp;
        const QString pathMarker = temp.filePath("path-ran");
        const QString besideMarker = temp.filePath("beside-ran");
        QVERIFY(QDir(temp.path()).mkdir("bin"));
        writeTool(temp.filePath("bin/putty"), pathMarker);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(temp.filePath("bin")));
        MiscToolsWidget page(nullptr);
        page.show();
        AppButton *putty = page.findChildren<AppButton *>().at(1);
        QTest::mouseClick(putty, Qt::LeftButton);
        QTRY_COMPARE(linesIn(pathMarker), 1);
        writeTool(QCoreApplication::applicationDirPath() + "/putty", besideMarker);
        QTest::mouseClick(putty, Qt::LeftButton);
        QTRY_COMPARE(linesIn(besideMarker), 1);
        qputenv("PATH", oldPath);
        QCOMPARE(linesIn(pathMarker), 1);
    }

    // A missing tool is reported with the full path it was looked for at.
    void missingToolNamesPath_data() { launchesToolBeside_data(); }
    void missingToolNamesPath()
    {
        QFETCH(int, button);
        QFETCH(QString, tool);
        QTemporaryDir emptyPath;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        MiscToolsWidget page(nullptr);
        page.show();
        MessageBoxCatcher boxes;
        QTest::mouseClick(page.findChildren<AppButton *>().at(button), Qt::LeftButton);
        qputenv("PATH", oldPath);
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.last(), "not found|" + QCoreApplication::applicationDirPath() + "/" + tool);
        // A path is shown as it is, whatever characters it holds.
        QCOMPARE(boxes.formats.last(), Qt::PlainText);
    }

    void toolPaths_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/opt/tessalink" << "/opt/tessalink/putty";
        QTest::newRow("root") << "/" << "/putty";
        QTest::newRow("drive root") << "C:\\" << "C:\\putty";
        const QString deep = "/" + QString("very-long-directory-name/").repeated(40);
        QTest::newRow("longer than any fixed buffer") << deep << deep + "putty";
    }
    void toolPaths()
    {
        QFETCH(QString, directory);
        QFETCH(QString, expected);
        QCOMPARE(toolPathBeside(directory, "putty"), expected);
    }
};

QTEST_MAIN(TestMiscTools)
#include "tst_misctools.moc"
