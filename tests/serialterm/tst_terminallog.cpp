// The terminal's log file: the text lines' format, the bytes kept exactly,
// adding to an existing file, and failures.
#include "serialterm/terminallog.h"

#include <QTemporaryDir>
#include <QTest>

class TestTerminalLog : public QObject
{
    Q_OBJECT
private slots:
    void formatsLines_data();
    void formatsLines();
    void addsToTheFile_data();
    void addsToTheFile();
    void writesOnlyInItsMode();
    void reportsFailures_data();
    void reportsFailures();

private:
    static QByteArray contents(const QString &path);
};

QByteArray TestTerminalLog::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestTerminalLog::formatsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QByteArray>("line");
    const QDate day(2026, 3, 7);
    QTest::newRow("fields padded") << "U-Boot 2024.01" << QDateTime(day, QTime(9, 5, 3, 7))
                                   << QByteArray("[2026-03-07 09:05:03.007] U-Boot 2024.01\n");
    QTest::newRow("afternoon in 24 hours") << "login:" << QDateTime(day, QTime(23, 59, 59, 999))
                                           << QByteArray("[2026-03-07 23:59:59.999] login:\n");
    QTest::newRow("empty line") << "" << QDateTime(day, QTime(0, 0))
                                << QByteArray("[2026-03-07 00:00:00.000] \n");
    QTest::newRow("UTF-8") << QStringLiteral("温度 25°C") << QDateTime(day, QTime(12, 0, 0, 500))
                           << QByteArray("[2026-03-07 12:00:00.500] ")
                                  + QStringLiteral("温度 25°C\n").toUtf8();
}

void TestTerminalLog::formatsLines()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, at);
    QFETCH(QByteArray, line);
    QCOMPARE(TerminalLog::formatLine(text, at), line);

    QTemporaryDir dir;
    const QString path = dir.filePath("text.log");
    TerminalLog log;
    QVERIFY(log.open(path, TerminalLog::TextLines));
    QVERIFY(log.writeLine(text, at));
    // Nothing waits in memory: the line is in the file before the log closes.
    QCOMPARE(contents(path), line);
}

void TestTerminalLog::addsToTheFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("raw bytes") << int(TerminalLog::RawBytes);
    QTest::newRow("text lines") << int(TerminalLog::TextLines);
}

// Starting a log on an earlier one's file keeps what that one wrote.
void TestTerminalLog::addsToTheFile()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("board.log");
    const QByteArray earlier("earlier session\n\0\xff", 18);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    QByteArray expected = earlier;
    TerminalLog log;
    for (const char *session : {"first", "second"}) {
        QVERIFY(log.open(path, TerminalLog::Mode(mode)));
        QVERIFY(log.writeRaw(session));
        QVERIFY(log.writeLine(session, at));
        log.close();
        expected +=
            mode == TerminalLog::RawBytes ? QByteArray(session) : TerminalLog::formatLine(session, at);
    }
    QCOMPARE(contents(path), expected);
}

void TestTerminalLog::writesOnlyInItsMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mode.log");
    TerminalLog log;
    // Closed, nothing is written and nothing fails.
    QVERIFY(log.writeRaw("lost"));
    QVERIFY(log.writeLine("lost", QDateTime::currentDateTime()));
    QVERIFY(!QFile::exists(path));

    QVERIFY(log.open(path, TerminalLog::RawBytes));
    QCOMPARE(log.fileName(), path);
    QVERIFY(log.writeLine("not in a raw log", QDateTime::currentDateTime()));
    QVERIFY(log.writeRaw(QByteArray("\r\n\x1b[0m\0", 8)));
    QCOMPARE(contents(path), QByteArray("\r\n\x1b[0m\0", 8));
}

void TestTerminalLog::reportsFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no such folder") << "/nonexistent/folder/board.log" << false;
    QTest::newRow("a folder") << "/" << false;
    // Takes the file but not the bytes: a full disk.
    QTest::newRow("disk full") << "/dev/full" << true;
}

void TestTerminalLog::reportsFailures()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);
    if (opens && !QFile::exists(path))
        QSKIP("no /dev/full here");
    TerminalLog log;
    QCOMPARE(log.open(path, TerminalLog::RawBytes), opens);
    if (opens) {
        QVERIFY(log.errorString().isEmpty());
        QVERIFY(!log.writeRaw("bytes"));
    }
    QVERIFY(!log.isOpen());
    QVERIFY(!log.errorString().isEmpty());
    // The log stays usable for another file.
    QTemporaryDir dir;
    QVERIFY(log.open(dir.filePath("next.log"), TerminalLog::RawBytes));
    QVERIFY(log.errorString().isEmpty());
    QVERIFY(log.writeRaw("next"));
    QCOMPARE(contents(dir.filePath("next.log")), QByteArray("next"));
}

QTEST_GUILESS_MAIN(TestTerminalLog)
#include "tst_terminallog.moc"
