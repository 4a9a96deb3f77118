#include "settings/appsettings.h"
#include "settings/textfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestAppSettings : public QObject
{
    Q_OBJECT
private slots:
    void trailingSeparator_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/opt/tessalink" << "/opt/tessalink/";
        QTest::newRow("slash") << "/opt/tessalink/" << "/opt/tessalink/";
        // A closing backslash already counts as a separator. The empty path in the next row must
        // stay empty, as adding a slash would name the root directory.
        QTest::newRow("backslash") << "C:\\tools\\" << "C:\\tools\\";
        QTest::newRow("empty") << "" << "";
    }
    void trailingSeparator()
    {
        QFETCH(QString, dir);
        QFETCH(QString, expected);
        QCOMPARE(withTrailingSeparator(dir), expected);
    }
    void textFileHonoursByteOrderMark()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("page.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The three leading bytes are the UTF-8 byte order mark, which must not appear in the
        // text; CR LF must come back as one line feed.
        file.write("\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\nx");
        file.close();
        QCOMPARE(readTextFile(file.fileName()), QString::fromUtf8("中文\nx"));
        QCOMPARE(readTextFile(dir.filePath("missing")), QString());
    }

    // Text files, sum files and settings are read only from regular files
    // of a few MiB at most, refused at once otherwise: a pipe nobody writes
    // would hold the reader, a device would never end.
    void boundedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("small file") << "small" << int(BoundedFile::Read);
        QTest::newRow("at the limit") << "limit" << int(BoundedFile::Read);
        QTest::newRow("past the limit") << "past" << int(BoundedFile::TooLarge);
        QTest::newRow("missing") << "missing" << int(BoundedFile::Missing);
        QTest::newRow("pipe") << "pipe" << int(BoundedFile::NotRegular);
        QTest::newRow("directory") << "directory" << int(BoundedFile::NotRegular);
        QTest::newRow("link to an endless device") << "device" << int(BoundedFile::NotRegular);
    }
    void boundedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        if (kind == "small" || kind == "limit" || kind == "past") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nlanguage=cn\n");
            if (kind != "small")
                QVERIFY(file.resize(kTextFileLimit + (kind == "past" ? 1 : 0)));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "directory") {
            QVERIFY(QDir(dir.path()).mkdir("settings.ini"));
        } else if (kind == "device") {
            QVERIFY(QFile::link("/dev/zero", path));
        }
        QElapsedTimer clock;
        clock.start();
        const BoundedFile file = readBoundedFile(path);
        QCOMPARE(int(file.status), status);
        QCOMPARE(file.content.isEmpty(), status != BoundedFile::Read);
        if (kind == "limit")
            QCOMPARE(file.content.size(), kTextFileLimit);
        const bool readable = status == BoundedFile::Read || status == BoundedFile::Missing;
        QCOMPARE(isAbsentOrBoundedFile(path), readable);
        QCOMPARE(settingsFileToRead(path), readable ? path : QString());
        QCOMPARE(readTextFile(path).isEmpty(), status != BoundedFile::Read);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_APPLESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
