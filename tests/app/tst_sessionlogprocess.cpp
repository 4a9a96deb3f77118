// The real program keeps its session log in the user's state directory from
// the start, and runs on without one where that cannot be written.
#include "programrun.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

class TestSessionLogProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    ProgramRun run;

    QString stateDirectory() const { return QDir(run.work).filePath("home/.local/state"); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A copy with a small images directory beside it, which the views load.
        QVERIFY(
            QFile::copy(qEnvironmentVariable("TESSALINK_BIN_DIR") + "/tessalink", dir.filePath("tessalink")));
        QVERIFY(QDir().mkpath(dir.filePath("images")));
        QFile kernel(dir.filePath("images/zImage"));
        QVERIFY(kernel.open(QIODevice::WriteOnly) && kernel.write(QByteArray(3000, 'k')) == 3000);
        kernel.close();
        QFile ini(dir.filePath("images/Corvidstone.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("Linux-Kernel = zImage\n") > 0);
        ini.close();
        run.program = dir.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
    }
    void init()
    {
        // Nor what an earlier run remembered beside the copy (the view).
        QFile::remove(dir.filePath("settings.ini"));
        QDir(dir.filePath("run")).removeRecursively();
        run.work = dir.filePath("run");
        QVERIFY(run.prepare());
    }

    // Two runs add to one file, each with the lines of its flash: the
    // flashing view's own under its name, the board's once under "board",
    // together exactly the lines its log box shows.
    void logsEachLineOnceAcrossRuns()
    {
        const QByteArray script = "wait-text Board connected\n"
                                  "click Linux\n"
                                  "click Start flashing\n"
                                  "wait-text All operations was completed successfully.\n"
                                  "show QTextEdit\n"
                                  "click-at 882 13\n";
        QCOMPARE(run.run(script), 0);
        const QDir logs(stateDirectory() + "/tessalink");
        const QStringList files = logs.entryList({"tessalink-*.log"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(logs.filePath(files.constFirst()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList first = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        file.close();
        QVERIFY(!first.isEmpty());
        const QRegularExpression form(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] (\w+): (.+)$)");
        QSet<QString> views;
        QStringList texts;
        for (const QString &line : first) {
            const QRegularExpressionMatch match = form.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            views << match.captured(1);
            texts << match.captured(2);
        }
        QCOMPARE(views, QSet<QString>({"board", "linuxView"}));
        // The only log box with text is the Linux view's, which shows the
        // board's lines as well.
        const QStringList boxes = run.shown("QTextEdit");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(texts.join(" | "), boxes.constFirst());
        QCOMPARE(texts.count("All operations was completed successfully."), 1);

        // The second run starts on the Linux view the first one left.
        QCOMPARE(run.run(QByteArray(script).replace("click Linux\n", "")), 0);
        QCOMPARE(logs.entryList({"tessalink-*.log"}, QDir::Files).size(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList both = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(both.size() > first.size());
        QCOMPARE(both.mid(0, first.size()), first);
        QCOMPARE(both.constLast().section(' ', 1), first.constLast().section(' ', 1));
    }

    void runsOnWhereTheStateDirectoryCannotBeWritten()
    {
        QVERIFY(QDir().mkpath(QFileInfo(stateDirectory()).path()));
        QFile blocker(stateDirectory());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(run.run("wait-text Board connected\n"
                         "click Linux\n"
                         "click Start flashing\n"
                         "wait-text The session log is off\n"
                         "wait-text All operations was completed successfully.\n"
                         "click-at 882 13\n"),
                 0);
        QVERIFY(QFileInfo(stateDirectory()).isFile());
    }
};

QTEST_GUILESS_MAIN(TestSessionLogProcess)
#include "tst_sessionlogprocess.moc"
