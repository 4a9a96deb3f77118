// The settings file is read and written only as a regular file: a link is
// followed to the file it leads to (and stays a link), anything else is
// refused and left as it was; writing keeps the other keys and replaces the
// file in one step. And what the window remembers goes through it.
#include "settings/appsettings.h"
#include "settings/rememberedsettings.h"
#include "settings/settingsfile.h"
#include "settings/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

mode_t typeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}
}

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    // Other keys stay, an invalid value removes its key, and the file is a
    // new one put in place of the old: whoever had the old one open keeps
    // reading the old contents, never a half-written file.
    void writeKeepsOtherKeysAndReplacesInOneStep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        // "[%General]" is how QSettings writes the group General.
        QVERIFY(writeFile(path, "[%General]\nlanguage=cn\nfontSize_cn=12\n[Window]\nsystemView=linuxView\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const ino_t old = inodeOf(path);
        QString why;
        QVERIFY2(writeSettingsFile(
                     path, {{"Window/systemView", QVariant()}, {"SerialTerminal/port", "ttyUSB0"}}, &why),
                 qPrintable(why));
        const QSettings after(path, QSettings::IniFormat);
        QCOMPARE(after.value("General/language").toString(), QString("cn"));
        QCOMPARE(after.value("General/fontSize_cn").toInt(), 12);
        QVERIFY(!after.contains("Window/systemView"));
        QCOMPARE(after.value("SerialTerminal/port").toString(), QString("ttyUSB0"));
        QVERIFY(inodeOf(path) != old);
        QVERIFY(before.readAll().contains("systemView=linuxView"));
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // A settings file linked elsewhere (a dotfiles repository) is written
    // where the link leads, and the link stays a link to it.
    void aLinkKeepsPointingWhereItDid()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("dotfiles"));
        const QString target = dir.filePath("dotfiles/tessalink.ini");
        const QString link = dir.filePath("settings.ini");
        QVERIFY(writeFile(target, "[%General]\nlanguage=en\n"));
        QVERIFY(QFile::link("dotfiles/tessalink.ini", link));
        QVERIFY(writeSettingsFile(link, {{"General/language", "cn"}}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(QSettings(target, QSettings::IniFormat).value("General/language").toString(), QString("cn"));
        QCOMPARE(settingsFileToRead(link), link);
    }

    // Devices, pipes, directories and links that lead nowhere are refused,
    // for writing as for reading, and left exactly as they were.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a pipe") << "link to a pipe";
        QTest::newRow("link to a device") << "link to a device";
        QTest::newRow("directory") << "directory";
        QTest::newRow("link to nothing") << "link to nothing";
        QTest::newRow("too large for settings") << "too large";
    }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        const QString special = dir.filePath("special");
        mode_t expected = 0;
        if (kind.contains("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
            expected = S_IFIFO;
        } else if (kind.contains("device")) {
            // A node of the null device of the test's own, never the system's.
            if (::geteuid() != 0)
                QSKIP("only root makes a device node");
            QCOMPARE(::mknod(QFile::encodeName(special).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
            expected = S_IFCHR;
        }
        if (kind == "pipe") {
            QVERIFY(QFile::rename(special, path));
        } else if (kind == "too large") {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kTextFileLimit + 1));
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(path));
        } else {
            QVERIFY(QFile::link(kind == "link to nothing" ? dir.filePath("missing") : special, path));
        }
        QString why;
        QVERIFY(!writeSettingsFile(path, {{"General/language", "cn"}}, &why));
        QVERIFY(!why.isEmpty());
        // Nothing to read behind a link that leads nowhere; the rest refused.
        if (kind != "link to nothing")
            QCOMPARE(settingsFileToRead(path), QString());
        // Read as start-up does: nothing, at once.
        QVERIFY(QSettings(settingsFileToRead(path), QSettings::IniFormat).allKeys().isEmpty());
        if (kind == "pipe")
            QCOMPARE(typeOf(path), mode_t(S_IFIFO));
        else if (kind == "directory")
            QCOMPARE(typeOf(path), mode_t(S_IFDIR));
        else if (kind == "too large")
            QCOMPARE(QFileInfo(path).size(), kTextFileLimit + 1);
        else
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        if (expected && kind != "pipe")
            QCOMPARE(typeOf(special), expected);
        QVERIFY(!QFile::exists(dir.filePath("missing")));
    }

    // Remembered values are read from the file at the start and written back
    // with the file's other keys; a file that refuses them keeps them
    // pending, and says so.
    void rememberedSettingsGoThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        QVERIFY(writeFile(path, "[%General]\nlanguage=cn\n[Window]\nsystemView=ubuntuView\n"));
        {
            RememberedSettings remembered(path);
            QCOMPARE(remembered.value("Window/systemView").toString(), QString("ubuntuView"));
            remembered.setValue("Window/systemView", "linuxView");
            remembered.setValue("SerialTerminal/sendHistory", QStringList{"b", "a, with a comma"});
            // Written soon, without waiting for the end.
            QTRY_COMPARE_WITH_TIMEOUT(
                QSettings(path, QSettings::IniFormat).value("Window/systemView").toString(),
                QString("linuxView"), 5000);
        }
        const QSettings stored(path, QSettings::IniFormat);
        QCOMPARE(stored.value("General/language").toString(), QString("cn"));
        QCOMPARE(stored.value("SerialTerminal/sendHistory").toStringList(),
                 QStringList({"b", "a, with a comma"}));

        const QString pipe = dir.filePath("pipe.ini");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        RememberedSettings refused(pipe);
        refused.setValue("Window/systemView", "linuxView");
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot write the settings file " + pipe
                                                      + ": it is not a regular file"));
        QVERIFY(!refused.flush());
        QCOMPARE(refused.value("Window/systemView").toString(), QString("linuxView"));
        QCOMPARE(typeOf(pipe), mode_t(S_IFIFO));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
