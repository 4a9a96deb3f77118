// The real program in processes of its own, worked through its window by
// the preloaded driver: the language chosen in one run governs the next, and
// the program comes up with the simulated board and ends cleanly on SIGTERM.
#include "settings/productinfo.h"
#include "programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

class TestWindowProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    ProgramRun run;

    // The home page's opening line in Chinese, when no board is connected.
    static constexpr const char *notConnectedPageCn = "将开发板连接到电脑之前，请按以下步骤操作：";

    static QString binDir() { return qEnvironmentVariable("TESSALINK_BIN_DIR"); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A copy whose own directory is writable keeps its settings there.
        QVERIFY(QFile::copy(binDir() + "/tessalink", dir.filePath("tessalink")));
        QVERIFY(QFile::copy(binDir() + "/language-cn.qm", dir.filePath("language-cn.qm")));
        run.work = dir.filePath("run");
        run.program = dir.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
        QVERIFY(run.prepare());
    }

    // Each test starts in English, whatever the one before left behind.
    void init() { QFile::remove(dir.filePath("settings.ini")); }

    void chosenLanguageGovernsTheNextStart()
    {
        const QString settingsFile = dir.filePath("settings.ini");
        // The board boots on "Quick Boot" and is back half a second later.
        run.board = "210,reset=500";
        QCOMPARE(run.run("wait-text Board connected\n"
                         "click English / 中文\n"
                         "click 中文\n"
                         "box 请重新启动\n"
                         "click My development board\n"
                         "show QTextBrowser\n"
                         "click About\n"
                         "show TAboutView\n"
                         "click Quick Boot\n"
                         "wait-text Hyperload is not in USB download mode\n"
                         "click My development board\n"
                         "show QTextBrowser\n"
                         "show MenuButton\n"
                         "click-at 882 13\n"),
                 0);
        QCOMPARE(run.boxes(), QStringList{"Message|请重新启动一下Tessalink."});
        QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value("General/language").toString(),
                 QString("cn"));
        // The choice counts at once -- the home page, loaded again when the
        // board left, is Chinese -- while the rest of the interface keeps its
        // language until a restart.
        const QStringList pages = run.shown("QTextBrowser");
        QCOMPARE(pages.size(), 2);
        QVERIFY2(pages[0].contains("Development board information:"), qPrintable(pages[0]));
        QVERIFY2(pages[1].contains(notConnectedPageCn), qPrintable(pages[1]));
        QCOMPARE(run.shown("TAboutView"), QStringList{"Version: v1.9a build150526"});
        QVERIFY2(run.shown("MenuButton").contains("My development board"),
                 qPrintable(run.shown("MenuButton").join(", ")));
        QVERIFY(!run.shown("MenuButton").contains("我的开发板"));

        run.board.clear();
        QCOMPARE(run.run("wait-text 我的开发板\n"
                         "show TMainWidget\n"
                         "show MenuButton\n"
                         "show statusText\n"
                         "show QTextBrowser\n"
                         "click 关于\n"
                         "show TAboutView\n"
                         "click-at 882 13\n"),
                 0);
        QCOMPARE(run.boxes(), QStringList());
        QCOMPARE(run.shown("TMainWidget"),
                 QStringList{QString("Tessalink (Corvidstone 出品，%1)").arg(makerWebAddress)});
        QVERIFY2(run.shown("MenuButton").contains("我的开发板"),
                 qPrintable(run.shown("MenuButton").join(", ")));
        QVERIFY(!run.shown("MenuButton").contains("My development board"));
        QCOMPARE(run.shown("statusText"),
                 QStringList{"开发板未连接，或 Hyperload 未处于 USB 下载模式"});
        QCOMPARE(run.shown("QTextBrowser").size(), 1);
        QVERIFY2(run.shown("QTextBrowser")[0].contains(notConnectedPageCn),
                 qPrintable(run.shown("QTextBrowser")[0]));
        QCOMPARE(run.shown("TAboutView"), QStringList{"版本: v1.9a build150526"});
    }

    void endsCleanlyOnTerminate()
    {
        run.board = "210";
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(run.start(program, "wait-text Board connected\nshow statusText\n"));
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAll()).contains("show statusText: Board connected ("),
                                  said.constData(), 30000);
        QVERIFY2(said.contains("Simulated board 210"), said.constData());
        // Still up a while after it found the board.
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void endsPromptlyOnTerminateMidTransfer()
    {
        const qint64 kernelSize = 8 * 1024 * 1024;
        QDir().mkpath(dir.filePath("images"));
        const auto removeImages = qScopeGuard([&] { QDir(dir.filePath("images")).removeRecursively(); });
        QFile kernel(dir.filePath("images/zImage"));
        QVERIFY(kernel.open(QIODevice::WriteOnly) && kernel.write(QByteArray(kernelSize, 'k')) == kernelSize);
        kernel.close();
        QFile ini(dir.filePath("images/Corvidstone.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("Linux-Kernel = zImage\n") > 0);
        ini.close();
        // About 16000 packets of 0.4 ms each: well over five seconds to send.
        run.board = "210,delay=200";
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(run.start(program, "wait-text Board connected\nclick Linux\nclick Start flashing\n"));
        const auto announced = [&] {
            QFile log(QDir(run.storeDirectory()).filePath("commands.log"));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("CRVS kern 800000");
        };
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT(announced(), (said += program.readAll()).constData(), 30000);
        QTest::qWait(200);
        QCOMPARE(program.state(), QProcess::Running);

        QElapsedTimer clock;
        clock.start();
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        said += program.readAll();
        QVERIFY2(!said.contains("did not stop"), said.constData());
        QVERIFY(QFileInfo(QDir(run.storeDirectory()).filePath("kern")).size() < kernelSize);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TESSALINK_BIN_DIR")) {
        std::fprintf(stderr, "TESSALINK_BIN_DIR is not set: no program to start\n");
        return 77;
    }
    TestWindowProcess test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowprocess.moc"
