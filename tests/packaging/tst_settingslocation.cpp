#include "settings/appsettings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
QSet<QString> writablePaths;
bool fakeWritable(const QString &path) { return writablePaths.contains(path); }
}

class TestSettingsLocation : public QObject
{
    Q_OBJECT
private slots:
    // Which file is chosen for a program directory, by what exists there
    // and what may be written.
    void choice_data()
    {
        QTest::addColumn<bool>("fileExists");
        // The words "dir" and "file" stand for paths that exist only once choice() has made its
        // temporary directory.
        QTest::addColumn<QStringList>("writable");
        QTest::addColumn<bool>("portable");
        // Whenever the user's file is written, the one beside the program is
        // still read.
        QTest::newRow("fresh portable copy") << false << QStringList{"dir"} << true;
        QTest::newRow("portable copy with settings") << true << QStringList{"dir", "file"} << true;
        QTest::newRow("settings file kept writable in a locked directory")
                << true << QStringList{"file"} << true;
        QTest::newRow("installed program") << false << QStringList{} << false;
        // Once the file exists, its own permission decides; a writable directory does not help.
        QTest::newRow("read-only settings beside an installed program")
                << true << QStringList{"dir"} << false;
        QTest::newRow("read-only settings in a locked directory") << true << QStringList{} << false;
    }
    void choice()
    {
        QFETCH(bool, fileExists);
        QFETCH(QStringList, writable);
        QFETCH(bool, portable);
        QTemporaryDir program;
        const QString dir = program.path();
        const QString beside = dir + "/settings.ini";
        // Opening for writing creates the file, which stays empty.
        if (fileExists) {
            QFile file(beside);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The set is global and would otherwise keep the previous row's paths.
        writablePaths.clear();
        if (writable.contains("dir"))
            writablePaths << dir;
        if (writable.contains("file"))
            writablePaths << beside;
        const QString chosen = chooseSettingsFile(dir, "/home/user/.config", fakeWritable);
        QCOMPARE(chosen, portable ? beside : QString("/home/user/.config/tessalink/settings.ini"));
        // An empty string means that there is no second file to read.
        QCOMPARE(fallbackSettingsFile(dir, "/home/user/.config", fakeWritable), portable ? QString() : beside);
    }

    // The real check on the directories themselves: a copy in a directory of
    // the user's own is portable; a directory of another user's (which root
    // may write all the same) or an installed program's never is, so root
    // running the installed program writes its own file, not one every user
    // would then inherit.
    void onlyTheUsersOwnCopyIsPortable_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("portable");
        QTest::newRow("copy in a directory of its own") << "own" << true;
        QTest::newRow("installed in <prefix>/lib/tessalink") << "installed" << false;
        QTest::newRow("directory of another user") << "other user" << false;
    }
    void onlyTheUsersOwnCopyIsPortable()
    {
        QFETCH(QString, layout);
        QFETCH(bool, portable);
        QTemporaryDir prefix;
        const QString dir =
            layout == "installed" ? prefix.filePath("lib/tessalink") : prefix.filePath("copy");
        QVERIFY(QDir().mkpath(dir));
        QFile program(dir + "/tessalink");
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        if (layout == "installed") {
            QVERIFY(QDir().mkpath(prefix.filePath("bin")));
            QVERIFY(QFile::link("../lib/tessalink/tessalink", prefix.filePath("bin/tessalink")));
        } else if (layout == "other user") {
            if (geteuid() != 0)
                QSKIP("only root gives a directory to another user");
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
        }
        const QString chosen = chooseSettingsFile(dir, "/cfg");
        QCOMPARE(chosen, portable ? dir + "/settings.ini" : QString("/cfg/tessalink/settings.ini"));
    }

    // The real check, on a directory this process really may not write.
    void lockedDirectoryUsesUserConfig()
    {
        if (geteuid() == 0)
            QSKIP("root may write any directory");
        QTemporaryDir program;
        QVERIFY(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QString chosen = chooseSettingsFile(program.path(), "/cfg");
        // Restored before the comparisons, because a failing QCOMPARE returns at once and because
        // the last check needs the directory writable again.
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(chosen, QString("/cfg/tessalink/settings.ini"));
        // A trailing slash on the program directory must not be doubled in the result.
        QCOMPARE(chooseSettingsFile(program.path() + "/", "/cfg/"), program.path() + "/settings.ini");
    }
};

QTEST_APPLESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
