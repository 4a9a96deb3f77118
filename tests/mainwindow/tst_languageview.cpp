#include "about/taboutview.h"
#include "about/tlanguagesettingview.h"
#include "app/appsettings.h"
#include "messageboxcatcher.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>

class TestLanguageView : public QObject
{
    Q_OBJECT
private:
    // Clicks `button` and returns what the message box it brings up said;
    // `format` receives that box's text format.
    static QString clickAndReadMessage(QPushButton *button, Qt::TextFormat *format = nullptr)
    {
        MessageBoxCatcher catcher;
        QTest::mouseClick(button, Qt::LeftButton);
        if (format && !catcher.formats.isEmpty())
            *format = catcher.formats.last();
        return catcher.last();
    }
    static QString storedLanguage()
    {
        return QSettings(settingsFilePath(), QSettings::IniFormat).value("General/language").toString();
    }

private slots:
    void cleanup()
    {
        QDir().rmdir(settingsFilePath());
        QFile::remove(settingsFilePath());
        chineseUi = 0;
    }

    void choiceIsStoredAndAnnounced_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("chinese");
        QTest::addColumn<QString>("message");
        QTest::newRow("Chinese") << QStringList{"cn"} << "cn" << 1 << "请重新启动一下Tessalink.";
        QTest::newRow("English again") << QStringList{"en"} << "en" << 0
                                       << "Ready, Please restart Tessalink.";
        QTest::newRow("last click wins") << QStringList{"en", "cn", "en"} << "en" << 0
                                         << "Ready, Please restart Tessalink.";
    }
    void choiceIsStoredAndAnnounced()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, language);
        QFETCH(int, chinese);
        QFETCH(QString, message);
        TLanguageSettingView view(nullptr);
        view.show();
        QString shown;
        for (const QString &click : clicks)
            shown = clickAndReadMessage(click == "cn" ? view.cnButton : view.enButton);
        QCOMPARE(shown, "Message|" + message);
        QCOMPARE(storedLanguage(), language);
        QCOMPARE(chineseUi, chinese);
    }

    void otherKeysAreKept()
    {
        {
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

    void failedWriteIsReportedAndChangesNothing()
    {
        // A directory where the file should be cannot be written, even by root.
        QVERIFY(QDir().mkpath(settingsFilePath()));
        TLanguageSettingView view(nullptr);
        view.show();
        Qt::TextFormat format = Qt::AutoText;
        const QString shown = clickAndReadMessage(view.cnButton, &format);
        QVERIFY2(shown.startsWith("Message|"), qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(settingsFilePath())), qPrintable(shown));
        // The path is shown as it is, whatever characters it holds.
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(!shown.contains("restart"));
        QCOMPARE(chineseUi, 0);
    }

    void aboutViewShowsTheVersion()
    {
        TAboutView view(nullptr);
        QCOMPARE(view.versionText(), QString("Version: v1.9a build150526"));
    }
};

QTEST_MAIN(TestLanguageView)
#include "tst_languageview.moc"
