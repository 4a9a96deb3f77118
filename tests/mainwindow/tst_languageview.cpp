#include "about/taboutview.h"
#include "about/tlanguagesettingview.h"
#include "settings/appsettings.h"
#include "tests/support/messageboxcatcher.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestLanguageView : public QObject
{
    Q_OBJECT
private:
    // Clicks `button` and returns what the message box it brings up said;
    // `format` receives that box's text format.
    static QString clickAndReadMessage(QPushButton *button, Qt::TextFormat *format = nullptr)
    {
        // The catcher must exist before the click, since the message box comes up while the click
        // is being handled. If no box was caught, the caller's format stays as it was.
        MessageBoxCatcher catcher;
        QTest::mouseClick(button, Qt::LeftButton);
        if (format && !catcher.formats.isEmpty())
            *format = catcher.formats.last();
        return catcher.last();
    }
    static bool writeFile(const QString &path, const QByteArray &content)
    {
        // A short write counts as a failure too. The file is closed when this function returns, so
        // the content is on disk before a view is built.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    static QString storedLanguage()
    {
        // Reads through a fresh settings object, so the answer reflects what was stored and not
        // what the view remembers. A missing key gives an empty string.
        return QSettings(settingsFilePath(), QSettings::IniFormat).value("General/language").toString();
    }

private slots:
    void cleanup()
    {
        // Two calls cover every obstacle: rmdir removes the directory but fails on a file, while
        // remove deletes a file or the link itself, not the link's target. The call that does not
        // apply just returns false.
        QDir().rmdir(settingsFilePath());
        // A link is removed as the link, whatever it leads to.
        QFile::remove(settingsFilePath());
        chineseUi = 0;
    }

    void choiceIsStoredAndAnnounced_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("chinese");
        QTest::addColumn<QString>("message");
        const QByteArray none;
        // A file the settings class cannot parse is replaced all the same.
        const QByteArray junk("\xFF");
        QTest::newRow("Chinese") << none << QStringList{"cn"} << "cn" << 1 << "请重新启动一下Tessalink.";
        QTest::newRow("English again") << none << QStringList{"en"} << "en" << 0
                                       << "Ready, Please restart Tessalink.";
        QTest::newRow("last click wins") << none << QStringList{"en", "cn", "en"} << "en" << 0
                                         << "Ready, Please restart Tessalink.";
        QTest::newRow("Chinese over junk") << junk << QStringList{"cn"} << "cn" << 1 << "请重新启动一下Tessalink.";
        QTest::newRow("English over junk") << junk << QStringList{"en"} << "en" << 0
                                           << "Ready, Please restart Tessalink.";
    }
    void choiceIsStoredAndAnnounced()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, clicks);
        QFETCH(QString, language);
        QFETCH(int, chinese);
        QFETCH(QString, message);
        // A null array means that no file exists beforehand. An empty array that is not null would
        // still create an empty file, which is a different starting point.
        if (!before.isNull())
            QVERIFY(writeFile(settingsFilePath(), before));
        TLanguageSettingView view(nullptr);
        view.show();
        QString shown;
        // Each click overwrites the text, so for the clicks en, cn, en just the last English
        // message is compared, along with the final language.
        for (const QString &click : clicks)
            shown = clickAndReadMessage(click == "cn" ? view.cnButton : view.enButton);
        QCOMPARE(shown, "Message|" + message);
        QCOMPARE(storedLanguage(), language);
        QCOMPARE(chineseUi, chinese);
    }

    void otherKeysAreKept()
    {
        {
            // The inner scope ends the life of this object, which writes both keys to disk before
            // the view touches the file.
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("General/fontSize_cn", 12);
            settings.setValue("General/language", "en");
        }
        TLanguageSettingView view(nullptr);
        view.show();
        clickAndReadMessage(view.cnButton);
        const QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("General/fontSize_cn").toInt(), 12);
        QCOMPARE(settings.value("General/language").toString(), QString("cn"));
    }

    void newFileHoldsOnlyTheLanguage()
    {
        TLanguageSettingView view(nullptr);
        view.show();
        clickAndReadMessage(view.cnButton);
        const QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.allKeys(), QStringList{"General/language"});
    }

    void failedWriteIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("obstacle");
        // A directory where the file should be, or a link that leads through
        // a plain file, cannot be written even by root. (A read-only file
        // beside the program sends the choice to the user's own file.)
        QTest::newRow("directory in its place") << "directory";
        QTest::newRow("link through a plain file") << "link";
        // Neither read (the program would hang) nor replaced.
        QTest::newRow("pipe in its place") << "pipe";
        // Once replaced by a file of 23 bytes, as root did to /dev/zero: a
        // pipe, and a device node of the test's own (root only), stay.
        QTest::newRow("link to a pipe") << "linked pipe";
        QTest::newRow("link to a device") << "linked device";
    }
    void failedWriteIsReportedAndChangesNothing()
    {
        QFETCH(QString, obstacle);
        QTemporaryFile plainFile;
        QTemporaryDir specialDir;
        const QByteArray special = QFile::encodeName(specialDir.filePath("special"));
        if (obstacle == "directory") {
            QVERIFY(QDir().mkpath(settingsFilePath()));
        } else if (obstacle == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(settingsFilePath()).constData(), 0600), 0);
        } else if (obstacle == "linked pipe" || obstacle == "linked device") {
            if (obstacle == "linked device" && ::geteuid() != 0)
                QSKIP("only root makes a device node");
            QCOMPARE(obstacle == "linked pipe" ? ::mkfifo(special.constData(), 0600)
                                               : ::mknod(special.constData(), S_IFCHR | 0600, makedev(1, 3)),
                     0);
            QVERIFY(QFile::link(QFile::decodeName(special), settingsFilePath()));
        } else {
            QVERIFY(plainFile.open());
            QVERIFY(QFile::link(plainFile.fileName() + "/settings.ini", settingsFilePath()));
        }
        TLanguageSettingView view(nullptr);
        view.show();
        Qt::TextFormat format = Qt::AutoText;
        const QString shown = clickAndReadMessage(view.cnButton, &format);
        QCOMPARE(shown, QString("Message|Cannot write the settings file \"%1\"; the language was not changed.")
                                .arg(QDir::toNativeSeparators(settingsFilePath())));
        // The path is shown as it is, whatever characters it holds.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(chineseUi, 0);
        if (obstacle == "pipe")
            QVERIFY(!QFileInfo(settingsFilePath()).isFile());
        if (obstacle == "linked pipe" || obstacle == "linked device") {
            struct stat status {};
            QCOMPARE(::lstat(special.constData(), &status), 0);
            QCOMPARE(status.st_mode & S_IFMT, mode_t(obstacle == "linked pipe" ? S_IFIFO : S_IFCHR));
            QVERIFY(QFileInfo(settingsFilePath()).isSymLink());
        }
    }

    void aboutViewShowsTheVersion()
    {
        TAboutView view(nullptr);
        QCOMPARE(view.versionText(), QString("Version: v1.9a build150526"));
    }
};

QTEST_MAIN(TestLanguageView)
#include "tst_languageview.moc"
