/*
 * Checks how a directory path gets its closing separator and how a text file's bytes become a
 * string.
 */
#include "settings/appsettings.h"
#include "settings/textfile.h"

#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_APPLESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
