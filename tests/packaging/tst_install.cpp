// Installs the program into a temporary prefix, as a user would with
// `cmake --install`, and runs the installed copy: the choice of Chinese made
// in its window survives a restart, stored in the user's configuration
// directory because the installation itself is not writable, and a settings
// file left beside the installed program applies where the user's lacks a key.
#include "programrun.h"

#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {
// Root may write anywhere, so as root the program runs as this user.
constexpr uid_t unprivileged = 65534;

bool runningAsRoot() { return geteuid() == 0; }

bool giveAway(const QString &path)
{
    if (::chown(QFile::encodeName(path).constData(), unprivileged, unprivileged) != 0)
        return false;
    const auto entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!giveAway(entry.filePath()))
            return false;
    }
    return true;
}

const QFile::Permissions readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
}

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(QFile::setPermissions(work.path(), readAndEnter | QFile::WriteOwner));
        QProcess install;
        install.start(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        for (const char *file : {"bin/tessalink", "bin/tessalink-cli", "lib/tessalink/tessalink",
                                 "lib/tessalink/language-cn.qm",
                                 "lib/udev/rules.d/70-tessalink.rules",
                                 "share/applications/" TESSALINK_APP_ID ".desktop",
                                 "share/metainfo/" TESSALINK_APP_ID ".metainfo.xml",
                                 "share/icons/hicolor/16x16/apps/" TESSALINK_APP_ID ".png",
                                 "share/icons/hicolor/512x512/apps/" TESSALINK_APP_ID ".png",
                                 "share/icons/hicolor/scalable/apps/" TESSALINK_APP_ID ".svg",
                                 "share/doc/tessalink/copyright", "share/doc/tessalink/changelog.gz",
                                 "share/doc/tessalink/README.md.gz", "share/doc/tessalink/LICENSE",
                                 "share/bash-completion/completions/tessalink-cli",
                                 "share/zsh/vendor-completions/_tessalink-cli",
                                 "share/fish/vendor_completions.d/tessalink-cli.fish",
                                 "share/man/man1/tessalink.1.gz", "share/man/man1/tessalink-cli.1.gz"})
            QVERIFY2(QFile::exists(prefix() + "/" + file), file);
        // An installed program's directory is not the user's to write.
        QVERIFY(QFile::setPermissions(prefix() + "/lib/tessalink", readAndEnter));

        run.work = work.filePath("run");
        run.program = prefix() + "/bin/tessalink";
        run.driverLibrary = work.filePath("libdriver.so");
        QVERIFY(QFile::copy(DRIVER_LIBRARY, run.driverLibrary));
        QVERIFY(run.prepare());
        if (runningAsRoot()) {
            QVERIFY(giveAway(run.work));
            run.runAs = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
    }

    void cleanupTestCase()
    {
        QFile::setPermissions(prefix() + "/lib/tessalink", readAndEnter | QFile::WriteOwner);
    }

    // The installed command line finds the board on its own, with no
    // display and nothing beside it.
    void commandLineRuns()
    {
        QProcess cli;
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("TESSALINK_SIMULATED_BOARD", "210");
        env.insert("TESSALINK_SIMULATED_BOARD_STORE", work.filePath("cli-store"));
        cli.setProcessEnvironment(env);
        cli.start(prefix() + "/bin/tessalink-cli", {"list"});
        QVERIFY(cli.waitForFinished(30000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QVERIFY(cli.readAllStandardOutput().startsWith("usb:1-1\tBoard connected"));
    }

    void chineseSurvivesRestart()
    {
        QCOMPARE(run.run("wait-text Board connected\n"
                         "click English / 中文\n"
                         "click 中文\n"
                         "box 请重新启动\n"
                         "click-at 882 13\n"),
                 0);
        const QString stored = run.configDirectory() + "/tessalink/settings.ini";
        QVERIFY2(QFile::exists(stored), qPrintable(stored));
        QCOMPARE(QSettings(stored, QSettings::IniFormat).value("General/language").toString(),
                 QString("cn"));
        QVERIFY(!QFile::exists(prefix() + "/lib/tessalink/settings.ini"));

        // The second start comes up in Chinese: the tabs are translated.
        QCOMPARE(run.run("wait-text 下载\n"
                         "wait-text 实用工具\n"
                         "click-at 882 13\n"),
                 0);
    }

    // Root may write the installation, but a choice root makes there would
    // be every user's: root's goes to root's own file too.
    void rootKeepsItsOwnSettings()
    {
        if (!runningAsRoot())
            QSKIP("needs root");
        ProgramRun root = run;
        root.runAs.clear();
        root.work = work.filePath("root-run");
        QVERIFY(root.prepare());
        QCOMPARE(root.run("wait-text Board connected\n"
                          "click English / 中文\n"
                          "click 中文\n"
                          "box 请重新启动\n"
                          "click-at 882 13\n"),
                 0);
        const QString stored = root.configDirectory() + "/tessalink/settings.ini";
        QCOMPARE(QSettings(stored, QSettings::IniFormat).value("General/language").toString(), QString("cn"));
        QVERIFY(!QFile::exists(prefix() + "/lib/tessalink/settings.ini"));
    }

    // A settings file beside the installed program, which its user may not
    // write, applies; the user's own choice goes to the user's file and wins.
    void settingsBesideTheProgramApply()
    {
        const QString programDir = prefix() + "/lib/tessalink";
        const QString beside = programDir + "/settings.ini";
        const QString stored = run.configDirectory() + "/tessalink/settings.ini";
        QFile::remove(stored);
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(programDir, readAndEnter | QFile::WriteOwner);
            QFile::remove(beside);
            QFile::setPermissions(programDir, readAndEnter);
        });
        QVERIFY(QFile::setPermissions(programDir, readAndEnter | QFile::WriteOwner));
        {
            QSettings administrator(beside, QSettings::IniFormat);
            administrator.setValue("General/language", "cn");
        }
        QVERIFY(QFile::setPermissions(beside, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(programDir, readAndEnter));

        QCOMPARE(run.run("wait-text 下载\n"
                         "click English / 中文\n"
                         "click English\n"
                         "box Ready\n"
                         "click-at 882 13\n"),
                 0);
        QCOMPARE(QSettings(stored, QSettings::IniFormat).value("General/language").toString(), QString("en"));
        QCOMPARE(QSettings(beside, QSettings::IniFormat).value("General/language").toString(), QString("cn"));
        QCOMPARE(run.run("wait-text Download\n"
                         "click-at 882 13\n"),
                 0);
    }

private:
    QString prefix() const { return work.filePath("prefix"); }

    QTemporaryDir work;
    ProgramRun run;
};

int main(int argc, char *argv[])
{
    if (runningAsRoot() && QStandardPaths::findExecutable("setpriv").isEmpty()) {
        std::fprintf(stderr, "SKIP: running as root without setpriv, cannot run as a user\n");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
