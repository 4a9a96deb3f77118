// The sample images directory as a newcomer meets it: preset at start-up,
// it fills every view of the real main window, and each view flashes it to
// a simulated 210 board, which then holds every image byte for byte.
#include "app/imagesdirectorypreset.h"
#include "app/startup.h"
#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/flashsteps.h"
#include "flashing/imagesconfig.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "sim/simulatedboard.h"
#include "tests/support/messageboxcatcher.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using Stored = QMap<QString, QString>; // tag on the board -> sample file, or "=text"

namespace {
const QString sampleDir = QStringLiteral(SAMPLE_IMAGES_DIR);
const QString completionLine = QStringLiteral("All operations was completed successfully.");

QByteArray sampleFile(const QString &name)
{
    QFile file(QDir(sampleDir).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + name.toUtf8() + ">");
}

// The operations in the board's log: the tag, and the value of those that
// carry one (a file's size is checked by its content).
QStringList boardOperations(const QStringList &log)
{
    QStringList operations;
    for (const QString &line : log) {
        if (!line.startsWith(QLatin1String("CRVS ")))
            continue;
        const QString operation = line.mid(5);
        const bool withValue =
            operation.startsWith(QLatin1String("lcdt")) || operation.startsWith(QLatin1String("abin"));
        operations << (withValue ? operation : operation.section(QLatin1Char(' '), 0, 0));
    }
    return operations;
}

QString sampleValue(const QString &key)
{
    return readIniValue(QDir(sampleDir).filePath(QLatin1String(kBoardConfigFileName)), key);
}
}

class TestSampleImages : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedBoard> simulated;
    std::unique_ptr<QWidget> window;

private slots:
    void cleanup()
    {
        window.reset();
        setUsbBackend(nullptr);
        simulated.reset();
        imagesDirectory.clear();
    }

    // Every key a view loads, the sized user-data keys among them, names a
    // file that is there (or, for a command line, a line), and the
    // directory's guide lists it.
    void sampleNamesEveryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("commandLine");
        for (int kind : {AndroidView, LinuxView, UbuntuView, WinCEView}) {
            for (const ConfigKey &entry : configKeysForKind(kind, QString::fromLatin1(kDefaultUserDataKey)))
                QTest::newRow(qPrintable(entry.key)) << entry.key << entry.isCommandLine;
        }
        for (const char *size : {"4G", "8G", "16G"})
            QTest::newRow(size) << QStringLiteral("%1-%2").arg(QLatin1String(kDefaultUserDataKey), size)
                                << false;
        QTest::newRow("LowFormat") << "LowFormat" << true;
        QTest::newRow("LCD-Type") << "LCD-Type" << true;
    }
    void sampleNamesEveryKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, commandLine);
        const QString value = sampleValue(key);
        QVERIFY2(!value.isEmpty(), qPrintable(key));
        if (!commandLine) {
            const QString path = composeImagePath(sampleDir, value);
            QVERIFY2(QFileInfo(path).isFile() && QFileInfo(path).size() > 0, qPrintable(path));
        }
        QFile guide(QDir(sampleDir).filePath(QStringLiteral("README.md")));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        QVERIFY2(guide.readAll().contains(("`" + key + "`").toUtf8()), qPrintable(key));
    }

    void presetTakesOnlyADirectoryWithTheFile_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("directory");
        QTest::newRow("nothing") << "" << int(ImagesDirectoryPreset::NotGiven) << "";
        QTest::newRow("the sample") << sampleDir << int(ImagesDirectoryPreset::Applied) << sampleDir;
        QTest::newRow("with a trailing slash")
            << sampleDir + "/" << int(ImagesDirectoryPreset::Applied) << sampleDir;
        QTest::newRow("relative") << QDir::current().relativeFilePath(sampleDir)
                                  << int(ImagesDirectoryPreset::Applied) << sampleDir;
        QTest::newRow("no configuration file")
            << sampleDir + "/linux" << int(ImagesDirectoryPreset::NoConfigFile) << "";
        QTest::newRow("the file itself")
            << sampleDir + "/Corvidstone.ini" << int(ImagesDirectoryPreset::NoConfigFile) << "";
        QTest::newRow("not there") << sampleDir + "/gone" << int(ImagesDirectoryPreset::NoConfigFile) << "";
    }
    void presetTakesOnlyADirectoryWithTheFile()
    {
        QFETCH(QString, given);
        QFETCH(int, outcome);
        QFETCH(QString, directory);
        QCOMPARE(int(ImagesDirectoryPreset::apply(given)), outcome);
        QCOMPARE(imagesDirectory, directory);
    }

    void everyViewFlashesTheSample_data()
    {
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("menuEntry");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("typed"); // "label=sample file" typed into an entry
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<Stored>("stored");
        const QString bootloader = "bootloader/u-boot.bin";
        QTest::newRow("Android") << "210" << 2 << "androidView" << QStringList()
                                 << QStringList{"lfmt", "lcdt HDMI720P60", "spbt", "kern", "cmdl", "fsig"}
                                 << Stored{{"spbt", bootloader},
                                           {"kern", "android/zImage"},
                                           {"cmdl", "=" + sampleValue("Android-CommandLine")},
                                           {"fsig", "android/system.img"}};
        QTest::newRow("Windows CE") << "210" << 3 << "winCEView" << QStringList()
                                    << QStringList{"lfmt", "lcdt HDMI720P60", "spbt", "celg", "cenk"}
                                    << Stored{{"spbt", "wince/eboot.nb0"},
                                              {"celg", "wince/logo.bmp"},
                                              {"cenk", "wince/NK.bin"}};
        QTest::newRow("Linux") << "210" << 4 << "linuxView" << QStringList()
                               << QStringList{"lfmt", "lcdt HDMI720P60", "spbt", "kern", "cmdl", "fsig"}
                               << Stored{{"spbt", bootloader},
                                         {"kern", "linux/zImage"},
                                         {"cmdl", "=" + sampleValue("Linux-CommandLine")},
                                         {"fsig", "linux/rootfs.img"}};
        QTest::newRow("Ubuntu") << "210" << 5 << "ubuntuView" << QStringList()
                                << QStringList{"lfmt", "lcdt HDMI720P60", "spbt", "kern", "cmdl", "fsig"}
                                << Stored{{"spbt", bootloader},
                                          {"kern", "ubuntu/zImage"},
                                          {"cmdl", "=" + sampleValue("Ubuntu-CommandLine")},
                                          {"fsig", "ubuntu/rootfs.img"}};
        QTest::newRow("user bin, run")
            << "210" << 6 << "nonOSViewRun" << QStringList{QString(kNoOsImageLabel) + "=userbin/led.bin"}
            << QStringList{"abin 20000000", "rbin"} << Stored{{"rbin", "userbin/led.bin"}};
        QTest::newRow("user bin, install")
            << "210" << 6 << "nonOSViewInstall"
            << QStringList{QString(kHyperloadLabel) + "=userbin/hyperload.bin",
                           QString(kNoOsImageLabel) + "=userbin/led.bin"}
            << QStringList{"abin 20000000", "spbt", "ubin"}
            << Stored{{"spbt", "userbin/hyperload.bin"}, {"ubin", "userbin/led.bin"}};
        // A board that takes a ramdisk and the user data of its eMMC size,
        // and names the flash of a Linux system apart.
        QTest::newRow("Android, 4412 with 16 GB")
            << "4412,emmc=16G" << 2 << "androidView" << QStringList()
            << QStringList{"lfmt", "lcdt HDMI720P60", "spbt", "kern", "cmdl", "rmdk", "fsig", "fuig"}
            << Stored{{"spbt", bootloader},
                      {"kern", "android/zImage"},
                      {"cmdl", "=" + sampleValue("Android-CommandLine")},
                      {"rmdk", "android/ramdisk-uboot.img"},
                      {"fsig", "android/system.img"},
                      {"fuig", "android/userdata-16g.img"}};
        QTest::newRow("Linux, 4412") << "4412" << 4 << "linuxView" << QStringList()
                                     << QStringList{"fmtl", "lcdt HDMI720P60", "spbt", "kern", "cmdl", "rmdk",
                                                    "lfsi"}
                                     << Stored{{"spbt", bootloader},
                                               {"kern", "linux/zImage"},
                                               {"cmdl", "=" + sampleValue("Linux-CommandLine")},
                                               {"rmdk", "linux/ramdisk.img"},
                                               {"lfsi", "linux/rootfs.img"}};
    }
    void everyViewFlashesTheSample()
    {
        QFETCH(QString, board);
        QFETCH(int, menuEntry);
        QFETCH(QString, view);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, operations);
        QFETCH(Stored, stored);

        QTemporaryDir store;
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting(board + ",reset=0,busy=1", config));
        config.storeDir = store.path();
        simulated = std::make_unique<SimulatedBoard>(config);
        setUsbBackend(simulated.get());
        qputenv(kImagesDirectoryVariable, sampleDir.toLocal8Bit());
        QCOMPARE(ImagesDirectoryPreset::applyFromEnvironment(), ImagesDirectoryPreset::Applied);
        qunsetenv(kImagesDirectoryVariable);
        window = createMainWindow();
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected(), 10000);

        auto *mainWidget = qobject_cast<TMainWidget *>(window.get());
        QVERIFY(mainWidget);
        BurnSystemWidget *page = mainWidget->burnSystemWidget;
        QTest::mouseClick(page->menu->allButtons.at(menuEntry), Qt::LeftButton);
        TConfigView *target = nullptr;
        for (TConfigView *candidate : page->findChildren<TConfigView *>()) {
            if (viewNameForKind(candidate->viewType) == view)
                target = candidate;
        }
        QVERIFY(target);
        if (view == QLatin1String("nonOSViewInstall"))
            QTest::mouseClick(page->nonOSViewRun->installActionRadioButton, Qt::LeftButton);
        QTRY_VERIFY(target->isVisible());
        for (const QString &entry : typed) {
            QLineEdit *edit = target->fileEditFor(entry.section('=', 0, 0));
            QVERIFY(edit);
            edit->clear();
            QTest::keyClicks(edit, QDir(sampleDir).filePath(entry.section('=', 1)));
        }
        QTRY_COMPARE(target->ramAddressEdit ? target->ramAddressEdit->text() : QStringLiteral("20000000"),
                     QStringLiteral("20000000"));

        QPushButton *start = target->runButton ? target->runButton : target->oneKeyBurnButton;
        MessageBoxCatcher boxes;
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            target->logTextEdit->toPlainText().contains(completionLine) || !boxes.seen.isEmpty(), 60000);
        QCOMPARE(boxes.seen, QStringList());
        QVERIFY2(!target->logTextEdit->toPlainText().contains("error", Qt::CaseInsensitive),
                 qPrintable(target->logTextEdit->toPlainText()));

        QCOMPARE(boardOperations(simulated->commandLog()), operations);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const QByteArray expected =
                it.value().startsWith('=') ? it.value().mid(1).toLatin1() : sampleFile(it.value());
            QVERIFY2(simulated->storedFile(it.key()) == expected,
                     qPrintable(it.key() + " differs from " + it.value()));
        }
    }
};

QTEST_MAIN(TestSampleImages)
#include "tst_sampleimages.moc"
