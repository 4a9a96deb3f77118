// The real program on screens as laptops and desktops have them: where the
// 900 x 723 window does not fit the screen at its scale (125 % on 1366 x 768,
// 150 % on 1920 x 1080) it is shown in a frame that fits and scrolls, and
// every control, Start flashing, the progress bar and the status line
// included, can be reached: by Tab, which scrolls to it, or by scrolling.
// At 100 % on a large screen the window is as it always was.
#include "programrun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void everyControlCanBeReached_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QSize>("available"); // in the window's units
        QTest::addColumn<bool>("framed");
        QTest::newRow("125 % on 1366 x 768") << QSize(1366, 768) << "1.25" << QSize(1093, 614) << true;
        QTest::newRow("150 % on 1920 x 1080") << QSize(1920, 1080) << "1.5" << QSize(1280, 720) << true;
        QTest::newRow("100 % on 1920 x 1080") << QSize(1920, 1080) << "1" << QSize(1920, 1080) << false;
    }
    void everyControlCanBeReached()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QSize, available);
        QFETCH(bool, framed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A copy of its own: it keeps its settings beside itself.
        QVERIFY(
            QFile::copy(qEnvironmentVariable("TESSALINK_BIN_DIR") + "/tessalink", dir.filePath("tessalink")));
        ProgramRun run;
        run.work = dir.filePath("run");
        run.program = dir.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
        run.screen = screen;
        run.scale = scale;
        // A slow link, so the run is still under way when it is looked at.
        run.board = "210,usb=full";
        run.extraEnvironment << "TESSALINK_IMAGES_DIR=" SOURCE_DIR "/examples/images";
        QVERIFY(run.prepare());
        QCOMPARE(run.run("wait-text Board connected\n"
                         "reach-all\n"
                         "click Linux\n"
                         "wait-text Linux RootFs:\n"
                         "reach-all\n"
                         "click User bin (No OS)\n"
                         "wait-text Please choose the user-bin to run\n"
                         "reach-all\n"
                         "click Linux\n"
                         "click Start flashing\n"
                         "wait-text (Step\n"
                         "show QProgressBar\n"
                         "reach-all\n"
                         "click-at 882 13\n"
                         "box Stop and quit?\n"),
                 0);
        const QString output = QString::fromUtf8(run.output);
        QCOMPARE(output.count(QStringLiteral("reach: ")), 4);
        const QRegularExpression count(QStringLiteral(R"(reach: (\d+) controls)"));
        for (auto it = count.globalMatch(output); it.hasNext();)
            QVERIFY(it.next().captured(1).toInt() > 10);
        QVERIFY2(!output.contains(QStringLiteral("outside: ")), qPrintable(output));
        QVERIFY(output.contains(QStringLiteral("show QProgressBar: ")));

        const QRegularExpression place(
            QStringLiteral(R"(window: (-?\d+),(-?\d+) (\d+)x(\d+) on (\d+)x(\d+))"));
        for (auto it = place.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QRect window(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                               m.captured(4).toInt());
            QCOMPARE(QSize(m.captured(5).toInt(), m.captured(6).toInt()), available);
            QVERIFY2(QRect(QPoint(0, 0), available).contains(window), qPrintable(m.captured(0)));
            if (framed)
                QVERIFY2(window.height() == available.height() && window.width() < 940,
                         qPrintable(m.captured(0)));
            else
                QCOMPARE(window.size(), QSize(900, 723));
        }
    }
};

QTEST_GUILESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
