// The session log file: its lines, its file per day, what it keeps and what
// it does where it cannot write.
#include "settings/sessionlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QDate kToday(2027, 1, 20);

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<missing %1>").arg(path)};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}
}

class TestSessionLog : public QObject
{
    Q_OBJECT
private slots:
    void lineHoldsTimeViewAndText()
    {
        QTemporaryDir dir;
        SessionLog log(dir.path(), kToday);
        const QDateTime when(kToday, QTime(9, 5, 3, 7));
        QVERIFY(log.write(QStringLiteral("androidView"), QStringLiteral("Sending <b>kernel</b> 50%"), when));
        // Lines the caller does not time get the clock's time, in the same form.
        QVERIFY(log.write(QStringLiteral("linuxView"), QStringLiteral("naïve 中文")));
        const QStringList today = linesOf(dir.filePath(QStringLiteral("tessalink-2027-01-20.log")));
        QCOMPARE(today.constFirst(), QStringLiteral("[09:05:03.007] androidView: Sending <b>kernel</b> 50%"));
        const QString now = dir.filePath(SessionLog::fileNameFor(QDate::currentDate()));
        const QRegularExpression form(
            QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] linuxView: naïve 中文$)"));
        QVERIFY2(form.match(linesOf(now).constLast()).hasMatch(), qPrintable(linesOf(now).constLast()));
    }

    // A second run of the program adds to the day's file; the next day
    // starts a file of its own, also within one run.
    void appendsAcrossRunsAndStartsAFilePerDay()
    {
        QTemporaryDir dir;
        const QDate next = kToday.addDays(1);
        {
            SessionLog first(dir.path(), kToday);
            QVERIFY(first.write(QStringLiteral("linuxView"), QStringLiteral("one"),
                                QDateTime(kToday, QTime(23, 59, 59, 999))));
        }
        SessionLog second(dir.path(), kToday);
        QVERIFY(second.write(QStringLiteral("linuxView"), QStringLiteral("two"),
                             QDateTime(kToday, QTime(23, 59, 59, 999))));
        QVERIFY(
            second.write(QStringLiteral("winCEView"), QStringLiteral("three"), QDateTime(next, QTime(0, 0))));
        QCOMPARE(linesOf(dir.filePath(SessionLog::fileNameFor(kToday))),
                 QStringList({"[23:59:59.999] linuxView: one", "[23:59:59.999] linuxView: two"}));
        QCOMPARE(linesOf(dir.filePath(QStringLiteral("tessalink-2027-01-21.log"))),
                 QStringList("[00:00:00.000] winCEView: three"));
    }

    void prunesFilesOlderThanTwoWeeks()
    {
        QTemporaryDir dir;
        const QStringList kept = {
            SessionLog::fileNameFor(kToday), SessionLog::fileNameFor(kToday.addDays(-14)),
            // Not the log's own files: never removed, whatever they are called.
            QStringLiteral("tessalink-2020-01-01.txt"), QStringLiteral("tessalink-old.log"),
            QStringLiteral("tessalink-2020-1-1.log"), QStringLiteral("notes-2020-01-01.log")};
        const QStringList pruned = {SessionLog::fileNameFor(kToday.addDays(-15)),
                                    SessionLog::fileNameFor(kToday.addYears(-3))};
        for (const QString &name : kept + pruned)
            touch(dir.filePath(name));
        QDir(dir.path()).mkdir(QStringLiteral("tessalink-2020-01-02.log"));

        SessionLog log(dir.path(), kToday);
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        QStringList expected = kept;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("tessalink-2020-01-02.log"))).isDir());
    }

    void makesItsDirectory()
    {
        QTemporaryDir dir;
        const QString nested = dir.filePath(QStringLiteral("state/tessalink"));
        SessionLog log(nested, kToday);
        QVERIFY(log.write(QStringLiteral("ubuntuView"), QStringLiteral("x"), QDateTime(kToday, QTime(1, 2))));
        QCOMPARE(linesOf(nested + QLatin1Char('/') + SessionLog::fileNameFor(kToday)),
                 QStringList("[01:02:00.000] ubuntuView: x"));
    }

    // Below a plain file no directory can be made, whoever runs the test.
    void unwritableDirectoryRefusesEveryLine()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("file")));
        SessionLog log(dir.filePath(QStringLiteral("file/logs")), kToday);
        QVERIFY(
            !log.write(QStringLiteral("androidView"), QStringLiteral("a"), QDateTime(kToday, QTime(1, 0))));
        QVERIFY(!log.write(QStringLiteral("androidView"), QStringLiteral("b"),
                           QDateTime(kToday.addDays(1), QTime(1, 0))));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("file"))).size(), 0);
    }

#ifndef Q_OS_WIN
    void defaultDirectory_data()
    {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/var/tmp/state") << QStringLiteral("/var/tmp/state/tessalink");
        QTest::newRow("unset") << QByteArray() << QStringLiteral("HOME/.local/state/tessalink");
        QTest::newRow("relative: ignored")
            << QByteArray("rel/state") << QStringLiteral("HOME/.local/state/tessalink");
    }
    void defaultDirectory()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", saved); });
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        QCOMPARE(SessionLog::defaultDirectory(), expected.replace(QStringLiteral("HOME"), QDir::homePath()));
    }
#endif
};

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
