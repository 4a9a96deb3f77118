#include "app/startup.h"
#include "app/startupsettings.h"
#include "settings/appsettings.h"
#include "tests/support/messageboxcatcher.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {
using Entries = QMap<QString, QString>;

// Writes `entries` (group/key to value) into settings.ini in `dir` through
// the settings class, as the program writes it; nothing when `exists` is
// false. Then opens the file the way start-up does.
std::unique_ptr<QSettings> openSettings(const QTemporaryDir &dir, bool exists, const Entries &entries = {})
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (exists) {
        // The block ends the writer's life, and its destructor writes the file out before the
        // reader below opens it.
        QSettings writer(path, QSettings::IniFormat);
        // Makes sure a file appears even without entries, since QSettings writes none when nothing
        // was set. This keeps "no keys" distinct from "no file".
        writer.setValue(QStringLiteral("Other/unrelated"), 1);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            writer.setValue(it.key(), it.value());
    }
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // The group stays open, so the functions under test look up bare keys such as "language".
    // QSettings stores a group of this name as [%General] in an INI file, so a handwritten
    // [General] section would not be found here.
    settings->beginGroup(QStringLiteral("General"));
    return settings;
}
}

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row too, so a row that ends Chinese at 12 points does not colour the
    // next.
    void cleanup()
    {
        QApplication::setFont(QFont());
        chineseUi = 0;
    }

    void readsSettings_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("fontSize");
        const QString language = QStringLiteral("General/language");
        const QString sizeCn = QStringLiteral("General/fontSize_cn");
        const QString sizeEn = QStringLiteral("General/fontSize_en");
        QTest::newRow("no file") << false << Entries{} << false << 10;
        QTest::newRow("no keys") << true << Entries{} << false << 10;
        QTest::newRow("cn") << true << Entries{{language, "cn"}, {sizeCn, "12"}, {sizeEn, "9"}} << true << 12;
        // The size belongs to the language: the 9 is for English and is not borrowed, so Chinese
        // gets the default 10.
        QTest::newRow("cn, default size") << true << Entries{{language, "cn"}, {sizeEn, "9"}} << true << 10;
        // The value is compared with its case, so "CN" counts as English and takes the 9, not the
        // 12.
        QTest::newRow("CN is English") << true << Entries{{language, "CN"}, {sizeCn, "12"}, {sizeEn, "9"}} << false << 9;
        QTest::newRow("en") << true << Entries{{language, "en"}, {sizeEn, "14"}} << false << 14;
        QTest::newRow("misspelt") << true << Entries{{language, "chinese"}} << false << 10;
        QTest::newRow("empty value") << true << Entries{{language, ""}} << false << 10;
        QTest::newRow("other group") << true << Entries{{"Other/language", "cn"}} << false << 10;
        // The default 10 stands in for a missing key only. A value that is present but no whole
        // number gives 0, as does "10.5" below.
        QTest::newRow("size not a number") << true << Entries{{sizeEn, "large"}} << false << 0;
        QTest::newRow("size with fraction") << true << Entries{{language, "cn"}, {sizeCn, "10.5"}} << true << 0;
    }
    void readsSettings()
    {
        QFETCH(bool, exists);
        QFETCH(Entries, entries);
        QFETCH(bool, chinese);
        QFETCH(int, fontSize);
        QTemporaryDir dir;
        // The temporary QSettings dies at the end of this statement and would write any pending
        // change then, so the existence check below would notice a file made by reading.
        const StartupSettings read = readStartupSettings(*openSettings(dir, exists, entries));
        QCOMPARE(read.chinese, chinese);
        QCOMPARE(read.fontSize, fontSize);
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))), exists);
    }

    // A file that may not be written beside the program supplies what the
    // user's own file lacks, key by key.
    void fallbackFillsWhatTheUserFileLacks_data()
    {
        QTest::addColumn<bool>("userFileExists");
        QTest::addColumn<Entries>("user");
        QTest::addColumn<Entries>("fallback");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("fontSize");
        const QString language = QStringLiteral("General/language");
        const QString sizeCn = QStringLiteral("General/fontSize_cn");
        const QString sizeEn = QStringLiteral("General/fontSize_en");
        QTest::newRow("no user file") << false << Entries{} << Entries{{language, "cn"}, {sizeCn, "12"}}
                                      << true << 12;
        // The language is settled first, across both files, and then picks the size key: "en" from
        // the user leads to fontSize_en, which only the fallback has, hence 14.
        QTest::newRow("user's language wins")
                << true << Entries{{language, "en"}} << Entries{{language, "cn"}, {sizeEn, "14"}} << false << 14;
        // Here the fallback supplies "cn", and the user's own 16 for that language beats the
        // fallback's 12.
        QTest::newRow("user's size wins")
                << true << Entries{{sizeCn, "16"}} << Entries{{language, "cn"}, {sizeCn, "12"}} << true << 16;
        // A key that is present but empty still counts as the user's choice, so the fallback's
        // "cn" is not consulted.
        QTest::newRow("user's empty language wins") << true << Entries{{language, ""}} << Entries{{language, "cn"}}
                                                    << false << 10;
        QTest::newRow("neither has the keys") << true << Entries{} << Entries{} << false << 10;
    }
    void fallbackFillsWhatTheUserFileLacks()
    {
        QFETCH(bool, userFileExists);
        QFETCH(Entries, user);
        QFETCH(Entries, fallback);
        QFETCH(bool, chinese);
        QFETCH(int, fontSize);
        QTemporaryDir userDir;
        QTemporaryDir programDir;
        const auto userSettings = openSettings(userDir, userFileExists, user);
        const auto fallbackSettings = openSettings(programDir, true, fallback);
        const StartupSettings read = readStartupSettings(*userSettings, fallbackSettings.get());
        QCOMPARE(read.chinese, chinese);
        QCOMPARE(read.fontSize, fontSize);
        QCOMPARE(QFile::exists(userDir.filePath(QStringLiteral("settings.ini"))), userFileExists);
    }

    void font()
    {
        // QFont reports the family that was asked for, so this passes on machines without that
        // font installed.
        const QFont font = applicationFont(12);
        QCOMPARE(font.family(), QString::fromUtf8("微软雅黑"));
        QCOMPARE(font.pointSize(), 12);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic());
    }

    void languageAndFont_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("expectedChineseUi");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("okText");
        QTest::newRow("no file") << false << Entries{} << 0 << 10 << "OK";
        QTest::newRow("cn at 12") << true << Entries{{"General/language", "cn"}, {"General/fontSize_cn", "12"}}
                                  << 1 << 12 << QString::fromUtf8("确定");
        QTest::newRow("CN") << true << Entries{{"General/language", "CN"}, {"General/fontSize_en", "11"}}
                            << 0 << 11 << "OK";
    }
    void languageAndFont()
    {
        QFETCH(bool, exists);
        QFETCH(Entries, entries);
        QFETCH(int, expectedChineseUi);
        QFETCH(int, pointSize);
        QFETCH(QString, okText);
        QTemporaryDir dir;
        auto settings = openSettings(dir, exists, entries);
        // Destroying a QTranslator takes it out of the application, so one row's Chinese texts do
        // not reach the next row.
        QTranslator translator;
        MessageBoxCatcher boxes;
        // The Chinese row needs this variable to name a directory holding language-cn.qm, or the
        // load fails and a message box is recorded.
        applyLanguageAndFont(*settings, translator, qEnvironmentVariable("TESSALINK_BIN_DIR"));
        QCOMPARE(boxes.seen, QStringList());
        QCOMPARE(chineseUi, expectedChineseUi);
        QCOMPARE(QApplication::font().family(), QString::fromUtf8("微软雅黑"));
        QCOMPARE(QApplication::font().pointSize(), pointSize);
        // What a user sees: the button of a message box.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Message"), QStringLiteral("text"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), okText);
        // Closing the settings writes out anything pending, so the check that follows sees a file
        // that applying the settings might have created.
        settings.reset();
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))), exists);
    }

    void missingCatalogueIsReportedOnce()
    {
        QTemporaryDir dir;
        auto settings = openSettings(dir, true, {{"General/language", "cn"}});
        QTranslator translator;
        MessageBoxCatcher boxes;
        // The directory holds only settings.ini, so loading the catalogue must fail.
        applyLanguageAndFont(*settings, translator, dir.path());
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Message|Load language-cn.qm failed!")});
        QCOMPARE(boxes.buttons, QList<qsizetype>{1});
        // The language flag follows the setting, not the catalogue: it stays 1 while the texts
        // remain English, since translate() returns its source text when it finds no translation.
        QCOMPARE(chineseUi, 1);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }

    // What a second copy's request does to the running copy's window, from
    // each state the user may have left it in.
    void bringToFrontShowsAndActivates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("never shown") << "hidden";
        QTest::newRow("behind another window") << "behind";
    }
    void bringToFrontShowsAndActivates()
    {
        QFETCH(QString, state);
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(300, 200);
        QWidget other;
        other.resize(300, 200);
        if (state == QLatin1String("minimised")) {
            window.showMinimized();
            QVERIFY(window.isMinimized());
        } else if (state == QLatin1String("behind")) {
            window.show();
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
        }
        bringToFront(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QTRY_VERIFY(window.isActiveWindow());
    }
};

// Fonts and message boxes need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
