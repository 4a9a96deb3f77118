// The board configuration file: reading values, composing image paths and
// the rules that turn values into view settings.
#include "flashing/flashsteps.h"
#include "flashing/imagesconfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestImagesConfig : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    // Writes the given bytes as they are, without text mode, so the CR LF rows keep their line
    // ends on every platform. Each call overwrites the same file, so a returned path is good only
    // until the next call.
    QString writeIni(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("Corvidstone.ini"));
        QFile file(path);
        // QVERIFY cannot be used here: on failure it returns without a value, which a function
        // returning QString does not allow. qFatal ends the whole test program instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        // The file object is destroyed on return, which flushes and closes it, so the caller can
        // read the content at once.
        return path;
    }

private slots:
    void readIniValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString kernel = QStringLiteral("Android-Kernel");
        QTest::newRow("bare") << QByteArray("Android-Kernel=zImage\n") << kernel << "zImage";
        QTest::newRow("blanks around =") << QByteArray("Android-Kernel = zImage\n") << kernel << "zImage";
        QTest::newRow("leading blanks, runs, tabs")
            << QByteArray("   Android-Kernel  \t =   \t zImage   \n") << kernel << "zImage";
        QTest::newRow("keys are case-sensitive")
            << QByteArray("android-kernel = zImage\n") << kernel << "";
        // The longer key comes first on purpose: a reader that compared only the start of the line
        // would return "old".
        QTest::newRow("a longer key does not match")
            << QByteArray("Android-Kernel-Old = old\nAndroid-Kernel = zImage\n") << kernel << "zImage";
        // Only the first = separates key and value, so those in root= and init= survive. The three
        // blanks between the options become one.
        QTest::newRow("inner = kept, blank runs shrink")
            << QByteArray("Linux-CommandLine = root=/dev/mtdblock3   init=/linuxrc\n")
            << "Linux-CommandLine" << "root=/dev/mtdblock3 init=/linuxrc";
        QTest::newRow("first occurrence wins")
            << QByteArray("Android-Kernel = first\nAndroid-Kernel = second\n") << kernel << "first";
        // An empty value counts as found. The search ends at the first line and does not go on to
        // zImage.
        QTest::newRow("first occurrence wins even when empty")
            << QByteArray("Android-Kernel =\nAndroid-Kernel = zImage\n") << kernel << "";
        QTest::newRow("sections and remarks are skipped")
            << QByteArray("[Android]\n; the kernel\n\nAndroid-Kernel = zImage\n") << kernel << "zImage";
        // The text before its = is "# Android-Kernel", which is not the key asked for, so the line
        // is passed over by the ordinary key comparison.
        QTest::newRow("a remark holding = is an ordinary line")
            << QByteArray("# Android-Kernel = old\nAndroid-Kernel = zImage\n") << kernel << "zImage";
        QTest::newRow("CR LF line ends")
            << QByteArray("LowFormat = Yes\r\nAndroid-Kernel = zImage\r\n") << kernel << "zImage";
        QTest::newRow("value of backslashes")
            << QByteArray("Android-Kernel = android\\zImage\n") << kernel << "android\\zImage";
        QTest::newRow("absent") << QByteArray("Linux-Kernel = zImage\n") << kernel << "";
        // The reader keeps no list of accepted keys: whatever name is asked for is looked up, and
        // here gives "yes".
        QTest::newRow("unknown keys are ignored")
            << QByteArray("USB-Mode = yes\n") << "USB-Mode" << "yes";
    }
    void readIniValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::readIniValue(writeIni(content), key), expected);
    }

    // What is no configuration file reads empty, and at once: a pipe, a
    // device that never ends (it used to spin a core for ever) or a file
    // far larger than any configuration, even one that starts with the key.
    void fileThatIsNoConfigurationReadsEmpty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("endless device") << "device";
        QTest::newRow("far too large") << "large";
    }
    void fileThatIsNoConfigurationReadsEmpty()
    {
        QFETCH(QString, kind);
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("Corvidstone.ini"));
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), path));
        } else if (kind == "large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("LowFormat = Yes\r\n");
            QVERIFY(file.resize(qint64(64) << 20));
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::readIniValue(path, QStringLiteral("LowFormat")), QString());
        QVERIFY(!readImagesConfig(0, here.path(), path, QStringLiteral("Android-UserData")).lowFormat);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // The path style is an argument and does not follow the host, so both sets of rules can be
    // tested on any platform. In either style both kinds of slash in the value count as
    // separators.
    void composeImagePath_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("win slash value") << true << "C:/images" << "android/u-boot.bin"
                                         << "C:\\images\\android\\u-boot.bin";
        QTest::newRow("win backslash value") << true << "C:/images" << "android\\u-boot.bin"
                                             << "C:\\images\\android\\u-boot.bin";
        QTest::newRow("win trailing slash") << true << "C:/tools/images/" << "android/zImage"
                                            << "C:\\tools\\images\\android\\zImage";
        // Two leading separators mark a network share and must both survive, while doubled
        // separators elsewhere are not wanted.
        QTest::newRow("win network share") << true << "\\\\server\\share\\images" << "zImage"
                                           << "\\\\server\\share\\images\\zImage";
        QTest::newRow("win network share in slashes") << true << "//server/share" << "zImage"
                                                      << "\\\\server\\share\\zImage";
        // A leading slash does not make the value replace the directory; it is still placed below
        // it.
        QTest::newRow("win value is never absolute") << true << "C:/images" << "/android/zImage"
                                                     << "C:\\images\\android\\zImage";
        // An empty value has to stay empty. Joining it would give the directory itself, and an
        // entry without an image would then appear to have a path.
        QTest::newRow("win empty value") << true << "C:/images" << "" << "";
        QTest::newRow("posix backslash value") << false << "/home/u/images" << "android\\zImage"
                                               << "/home/u/images/android/zImage";
        QTest::newRow("posix trailing slash") << false << "/home/u/images/" << "android/zImage"
                                              << "/home/u/images/android/zImage";
        // Outside Windows the two leading slashes have no special meaning and shrink to one.
        QTest::newRow("posix no network rule") << false << "//server/share" << "zImage"
                                               << "/server/share/zImage";
        QTest::newRow("posix value is never absolute") << false << "/img" << "/etc/x"
                                                       << "/img/etc/x";
        QTest::newRow("posix empty value") << false << "/img" << "" << "";
    }
    void composeImagePath()
    {
        QFETCH(bool, windows);
        QFETCH(QString, directory);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(::composeImagePath(directory, value, windows ? PathStyle::Windows : PathStyle::Posix),
                 expected);
    }

    // The first letter decides: y or Y switches on whatever follows it, as in "YES please". Other
    // common ways to say yes, such as 1 or true, are off, and so is " yes" with its leading blank.
    void lowFormatValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        for (const char *v : {"yes", "Yes", "y", "Y", "YES please"})
            QTest::newRow(v) << QString::fromLatin1(v) << true;
        for (const char *v : {"1", "true", "no", "", " yes"})
            QTest::newRow(*v ? v : "empty") << QString::fromLatin1(v) << false;
    }
    void lowFormatValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        QCOMPARE(lowFormatFromValue(value), on);
    }

    // There are three outcomes. A listed mode switches HDMI on, a value that starts with HDMI but
    // is not listed switches it off, and anything else leaves the setting alone. Case matters for
    // both the prefix and the mode: "HDMI720p60" gives SwitchOff, "hdmi720p60" gives Keep.
    void lcdTypeValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("index");
        QTest::newRow("first mode") << "HDMI1080P60" << int(LcdTypeEffect::SwitchOn) << 0;
        QTest::newRow("720p60") << "HDMI720P60" << int(LcdTypeEffect::SwitchOn) << 10;
        QTest::newRow("last mode") << "HDMI480P4X3D" << int(LcdTypeEffect::SwitchOn) << 21;
        QTest::newRow("mode in wrong case") << "HDMI720p60" << int(LcdTypeEffect::SwitchOff) << -1;
        QTest::newRow("HDMI alone") << "HDMI" << int(LcdTypeEffect::SwitchOff) << -1;
        QTest::newRow("lower-case prefix") << "hdmi720p60" << int(LcdTypeEffect::Keep) << -1;
        QTest::newRow("LCD panel") << "W70" << int(LcdTypeEffect::Keep) << -1;
        QTest::newRow("empty") << "" << int(LcdTypeEffect::Keep) << -1;
    }
    void lcdTypeValue()
    {
        QFETCH(QString, value);
        QFETCH(int, action);
        QFETCH(int, index);
        const LcdTypeEffect effect = lcdTypeEffect(value);
        QCOMPARE(int(effect.action), action);
        // The index is compared only when a mode was found; the -1 in the other rows is a filler
        // and makes no promise about modeIndex.
        if (action == LcdTypeEffect::SwitchOn)
            QCOMPARE(effect.modeIndex, index);
    }

    // Indexes into this list are handed out by lcdTypeEffect, so positions matter as well as
    // names. With 22 names the last index is 21, and the set shows that no name occurs twice,
    // which would make a lookup ambiguous.
    void hdmiModeList()
    {
        const QStringList &modes = hdmiModeNames();
        QCOMPARE(modes.size(), 22);
        QCOMPARE(modes.at(5), QStringLiteral("HDMI1080P60D"));
        QCOMPARE(modes.at(14), QStringLiteral("HDMI576P16X9"));
        QCOMPARE(QSet<QString>(modes.begin(), modes.end()).size(), 22);
    }

    // A size-specific key is chosen only for kind 0 with CPU 6 and an EMMC line that has a colon.
    // The reload flag tells whether such a line was found, not whether the key changed.
    void userDataKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cpu");
        QTest::addColumn<QString>("hwInfo");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reload");
        const QString def = QStringLiteral("Android-UserData");
        QTest::newRow("16G") << 0 << 6 << "CPU: 4412\nEMMC: 16G\n" << def + "-16G" << true;
        QTest::newRow("8GB") << 0 << 6 << "CPU: 4412\nEMMC: 8GB\n" << def + "-8G" << true;
        QTest::newRow("spacing and case") << 0 << 6 << "CPU: 4412\nRAM: 1G\n emmc : 4g \n"
                                          << def + "-4G" << true;
        // 32G has no key of its own, so the default is used, but reload is still true. The entry
        // may hold the image for another size from an earlier choice, and reloading replaces it.
        QTest::newRow("unknown size reloads the default") << 0 << 6 << "CPU: 4412\nEMMC: 32G\n"
                                                          << def << true;
        // The search starts at the second line, so an EMMC entry in the first one counts as
        // absent.
        QTest::newRow("first line is not looked at") << 0 << 6 << "EMMC: 8G\nCPU: 4412\n" << def
                                                     << false;
        QTest::newRow("no EMMC line") << 0 << 6 << "CPU: 4412\nRAM: 1G\n" << def << false;
        QTest::newRow("no colon") << 0 << 6 << "CPU: 4412\nEMMC 16G\n" << def << false;
        QTest::newRow("5250 board") << 0 << 7 << "CPU: 5250\nEMMC: 8GB\n" << def << false;
        QTest::newRow("Linux view") << 1 << 6 << "CPU: 4412\nEMMC: 8G\n" << def << false;
        QTest::newRow("empty text") << 0 << 6 << "" << def << false;
    }
    void userDataKey()
    {
        QFETCH(int, kind);
        QFETCH(int, cpu);
        QFETCH(QString, hwInfo);
        QFETCH(QString, key);
        QFETCH(bool, reload);
        const UserDataKeyChoice choice = chooseUserDataKey(kind, cpu, hwInfo);
        QCOMPARE(choice.key, key);
        QCOMPARE(choice.reload, reload);
    }

    // A full load composes image paths, keeps command lines as they are and
    // turns empty values into empty entries.
    void fullLoad_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");   // label=text, in loading order
        // Has no trailing slash, while fullLoad passes the directory with one; the composed paths
        // must come out the same.
        const QString d = QStringLiteral("/media/dvd/images");
        // The run of three blanks in the command line shrinks to one, the empty ramdisk key gives
        // an empty entry, and the user data comes from the key passed to the load, hence
        // userdata-8g.img.
        QTest::newRow("android") << 0 << QStringList{
            "Android BootLoader: =" + d + "/u-boot.bin",
            "Android Kernel: =" + d + "/android/zImage",
            "Kernel CommandLine: =console=ttySAC0 androidboot.console=s3c2410_serial0",
            "Android Ramdisk: =",
            "Android Userdata Image: =" + d + "/android/userdata-8g.img",
            "Android RootFs/System Image: =" + d + "/android/system.img"};
        QTest::newRow("linux") << 1 << QStringList{
            "Linux BootLoader: =" + d + "/u-boot.bin", "Linux Kernel: =",
            "Kernel CommandLine: =", "Linux Ramdisk: =", "Linux RootFs: ="};
        // The file holds this key in two spellings that differ in one letter's case. Matching the
        // wrong one, or ignoring case and taking a later line, would give wrong.nb0.
        QTest::newRow("wince, lower-case l in the key") << 2 << QStringList{
            "WinCE6 BootLoader: =" + d + "/wince/eboot.nb0", "WinCE6 BootLogo: =",
            "WinCE6 InstallImage: =" + d + "/wince/NK.bin"};
        // No entries are loaded for this kind, yet fullLoad still expects low format and the HDMI
        // mode, so these two are read whatever the kind.
        QTest::newRow("user bin reads nothing") << 3 << QStringList{};
    }
    void fullLoad()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        // One file serves all rows, so keys of other systems are present each time and must not
        // leak into the entries of the kind being loaded.
        const QString ini = writeIni(
            "LowFormat = Yes\r\n"
            "LCD-Type = HDMI720P60\r\n"
            "Android-BootLoader = u-boot.bin\r\n"
            "Android-Kernel = android\\zImage\r\n"
            "Android-CommandLine = console=ttySAC0   androidboot.console=s3c2410_serial0\r\n"
            "Android-RamDisk =\r\n"
            "Android-UserData = android/userdata.img\r\n"
            "Android-UserData-8G = android/userdata-8g.img\r\n"
            "Android-RootFs-InstallImage = android/system.img\r\n"
            "Linux-BootLoader = u-boot.bin\r\n"
            "WindowsCE6-Bootloader = wince\\eboot.nb0\r\n"
            "WindowsCE6-BootLoader = wrong.nb0\r\n"
            "WindowsCE6-InstallImage = wince/NK.bin\r\n");
        const ImagesConfig config = readImagesConfig(kind, QStringLiteral("/media/dvd/images/"), ini,
                                                     QStringLiteral("Android-UserData-8G"));
        QStringList got;
        for (const LoadedEntry &entry : config.entries)
            got << entry.label + QLatin1Char('=') + entry.text;
        for (QString &line : expected) {
            // Splits at the first =, since a command line holds more of them. Only the part after
            // it gets the separators of the host; the label "Android RootFs/System Image: " has a
            // slash that must stay. A command line with a slash in the rows would be altered on
            // Windows.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            line = line.left(eq + 1) + QDir::toNativeSeparators(line.mid(eq + 1));
        }
        QCOMPARE(got, expected);
        QVERIFY(config.lowFormat);
        QCOMPARE(int(config.hdmi.action), int(LcdTypeEffect::SwitchOn));
        // Index 10 is HDMI720P60, the same position that lcdTypeValue_data expects.
        QCOMPARE(config.hdmi.modeIndex, 10);
    }

    // A value that climbs out of the images directory is not loaded; its
    // key is named. One that only passes through a folder stays.
    void valuesLeavingTheDirectory_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("outside");
        QTest::newRow("two levels up") << "../../etc/passwd" << true;
        QTest::newRow("windows separators") << "..\\..\\etc\\passwd" << true;
        QTest::newRow("up and back in") << "linux/../zImage" << false;
        QTest::newRow("up and into a sibling") << "linux/../../images2/zImage" << true;
        QTest::newRow("looks absolute") << "/etc/passwd" << false;
        QTest::newRow("dots in a name") << "..zImage" << false;
    }
    void valuesLeavingTheDirectory()
    {
        QFETCH(QString, value);
        QFETCH(bool, outside);
        const QString ini = writeIni("Linux-Kernel = " + value.toUtf8() + "\n");
        const QString images = dir.filePath(QStringLiteral("images"));
        const ImagesConfig config = readImagesConfig(LinuxView, images, ini, QStringLiteral("Android-UserData"));
        const LoadedEntry kernel = config.entries.at(1);
        QCOMPARE(kernel.label, QStringLiteral("Linux Kernel: "));
        QCOMPARE(kernel.key, QStringLiteral("Linux-Kernel"));
        QCOMPARE(kernel.outsideImages, outside);
        QCOMPARE(kernel.text.isEmpty(), outside);
        if (outside)
            QCOMPARE(outsideImagesMessage(kernel.key),
                     QStringLiteral("The value of Linux-Kernel in Corvidstone.ini leads outside the images "
                                    "directory: it is not flashed."));
    }

    // A failed open is not reported separately. Each value reads as empty and passes through the
    // usual rules: empty means low format off and HDMI left as it is.
    void fileThatCannotBeOpenedEmptiesEverything()
    {
        const ImagesConfig config = readImagesConfig(
            0, QStringLiteral("/img"), dir.filePath(QStringLiteral("missing.ini")),
            QStringLiteral("Android-UserData"));
        QVERIFY(!config.lowFormat);
        QCOMPARE(int(config.hdmi.action), int(LcdTypeEffect::Keep));
        // All six Android entries are still returned, with empty texts, so that a caller applying
        // them clears old paths instead of keeping them.
        QCOMPARE(config.entries.size(), 6);
        for (const LoadedEntry &entry : config.entries)
            QVERIFY2(entry.text.isEmpty(), qPrintable(entry.label));
    }
};

// Defines a main function of its own, so this file and the other test must be built as separate
// programs.
QTEST_GUILESS_MAIN(TestImagesConfig)
#include "tst_imagesconfig.moc"
