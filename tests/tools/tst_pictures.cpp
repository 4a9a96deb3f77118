// The artwork generator and the screenshot program write the same bytes on
// every run, so regenerating the committed pictures changes nothing unless
// the program or its windows changed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Runs `program` with `arguments`; `environment` entries are added to the
// test's own. Returns the exit code, or -1 when it does not end in time.
int run(const QString &program, const QStringList &arguments, const QStringList &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The names of the files that differ between two directories, or that one
// of them lacks.
QStringList differences(const QString &first, const QString &second)
{
    QStringList names = QDir(first).entryList(QDir::Files);
    for (const QString &name : QDir(second).entryList(QDir::Files)) {
        if (!names.contains(name))
            names << name;
    }
    QStringList differing;
    for (const QString &name : names) {
        QFile a(QDir(first).filePath(name));
        QFile b(QDir(second).filePath(name));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            differing << name;
    }
    return differing;
}
} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    // A second run, even one started from a desktop that asks Qt for another
    // platform, draws the same bytes as the first, pictures and icons alike.
    void artworkIsReproducible_data()
    {
        QTest::addColumn<QStringList>("secondEnvironment");
        QTest::newRow("same environment") << QStringList{};
        QTest::newRow("another platform asked for") << QStringList{"QT_QPA_PLATFORM=minimal"};
    }
    void artworkIsReproducible()
    {
        QFETCH(QStringList, secondEnvironment);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString first = work.filePath(QStringLiteral("first"));
        const QString second = work.filePath(QStringLiteral("second"));
        const auto icons = [](const QString &dir) { return dir + QStringLiteral("/icons"); };
        QCOMPARE(run(QStringLiteral(ARTWORK_PROGRAM), {first, icons(first)}), 0);
        QCOMPARE(run(QStringLiteral(ARTWORK_PROGRAM), {second, icons(second)}, secondEnvironment), 0);
        QVERIFY(QDir(first).entryList(QDir::Files).size() > 20);
        QVERIFY(QDir(icons(first)).entryList(QDir::Files).contains(QStringLiteral("scalable.svg")));
        const QStringList differing = differences(first, second) + differences(icons(first), icons(second));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char(' '))));
    }

    // Paths, port names and the progress of a transfer read the same in
    // every run. The flashing runs are left out for their length; they use
    // the same fixed scratch directory and fixed progress point.
    void screenshotsAreReproducible()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString tmp = work.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        const QStringList areas = {"foundation", "mainwindow", "serialterm", "utilities"};
        const QStringList environment = {QStringLiteral("TMPDIR=") + tmp};
        for (const char *name : {"first", "second"})
            QCOMPARE(run(QStringLiteral(SCREENSHOTS_PROGRAM), QStringList{work.filePath(name)} + areas, environment), 0);
        QVERIFY(QDir(work.filePath("first")).entryList(QDir::Files).contains("serialterm-sending.png"));
        const QStringList differing = differences(work.filePath("first"), work.filePath("second"));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char(' '))));
        QVERIFY2(!QFileInfo::exists(tmp + QStringLiteral("/tessalink-screenshots")), "scratch directory left behind");
    }

    // The fixed scratch name is emptied at start; a link planted there must
    // not make the program empty what it points at.
    void screenshotsRefuseALinkedScratchDirectory()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links are a Unix matter here");
#endif
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString victim = work.filePath(QStringLiteral("victim"));
        QVERIFY(QDir().mkpath(victim));
        QFile kept(victim + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QVERIFY(QFile::link(victim, work.filePath(QStringLiteral("tessalink-screenshots"))));
        QVERIFY(run(QStringLiteral(SCREENSHOTS_PROGRAM), {work.filePath("out"), "utilities"},
                    {QStringLiteral("TMPDIR=") + work.path()}) != 0);
        QVERIFY(kept.exists());
    }
};

QTEST_APPLESS_MAIN(TestPictures)
#include "tst_pictures.moc"
