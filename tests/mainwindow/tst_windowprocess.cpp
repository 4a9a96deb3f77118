// Starts the program's start-up path in processes of its own: the language
// chosen in one run governs the next, a Linux kernel flashed through the
// window reaches the simulated board whole, and the real executable comes up
// with the simulated board.
#include "mainwindow/productinfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

class TestWindowProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;

    static QString binDir() { return qEnvironmentVariable("TESSALINK_BIN_DIR"); }

    // Copies `from` into the temporary directory, keeping its permissions.
    bool copyIn(const QString &from, const QString &name)
    {
        QFile::remove(dir.filePath(name));
        return QFile::copy(from, dir.filePath(name));
    }

    // The environment of a copy: its own temporary directory keys the
    // single-instance guard, so copies started by other tests meet it not.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", dir.filePath("tmp"));
        return env;
    }

    // Runs the driven start-up copy with `scenario`; its "key: value" lines.
    QMap<QString, QString> runDriven(const QString &scenario, QProcessEnvironment env = {})
    {
        if (env.isEmpty())
            env = environment();
        env.insert("TESSALINK_DRIVE", scenario);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(dir.filePath("tessalink_driven"), {});
        QMap<QString, QString> seen;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            seen["exit"] = "hung";
            return seen;
        }
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            const int colon = line.indexOf(": ");
            if (colon > 0)
                seen[QString::fromUtf8(line.left(colon))] = QString::fromUtf8(line.mid(colon + 2));
        }
        seen["exit"] = process.exitStatus() == QProcess::NormalExit
                           ? QString::number(process.exitCode()) : "crashed";
        if (seen["exit"] != "0")
            qWarning().noquote() << process.readAllStandardError();
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("tmp"));
        QVERIFY(copyIn(TESSALINK_DRIVEN_EXE, "tessalink_driven"));
        QVERIFY(copyIn(binDir() + "/language-cn.qm", "language-cn.qm"));
    }

    void chosenLanguageGovernsTheNextStart()
    {
        QFile::remove(dir.filePath("settings.ini"));
        QMap<QString, QString> first = runDriven("chooseChinese");
        QCOMPARE(first["exit"], QString("0"));
        QCOMPARE(first["message"], QString("Message|请重新启动一下Tessalink."));
        // The flag follows at once; the interface keeps its language until a restart.
        QCOMPARE(first["chineseUi"], QString("1"));
        QCOMPARE(first["menu"], QString("My development board"));
        QCOMPARE(first["version"], QString("Version: v1.9a build150526"));
        QCOMPARE(first["homePage"], QString("qrc:/homeview.html"));
        const QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
        QCOMPARE(settings.value("General/language").toString(), QString("cn"));

        QMap<QString, QString> next = runDriven("describe");
        QCOMPARE(next["exit"], QString("0"));
        QCOMPARE(next["chineseUi"], QString("1"));
        QCOMPARE(next["menu"], QString("我的开发板"));
        QCOMPARE(next["status"], QString("开发板未连接，或 Hyperload 未处于 USB 下载模式"));
        QCOMPARE(next["version"], QString("版本: v1.9a build150526"));
        QCOMPARE(next["homePage"], QString("qrc:/homeview-cn.html"));
        QCOMPARE(next["title"], QString("Tessalink (Corvidstone 出品，%1)").arg(makerWebAddress));
        QFile::remove(dir.filePath("settings.ini"));
    }

    void flashesALinuxKernelThroughTheWindow()
    {
        QVERIFY(QDir(dir.path()).mkpath("images"));
        QVERIFY(QDir(dir.path()).mkpath("store"));
        QByteArray kernel(300 * 1024 + 17, Qt::Uninitialized);
        for (char &c : kernel)
            c = char(QRandomGenerator::global()->bounded(256));
        QFile image(dir.filePath("images/zImage"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(kernel);
        image.close();
        QFile ini(dir.filePath("images/Corvidstone.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        ini.write("LowFormat = No\nLinux-Kernel = zImage\n");
        ini.close();

        QProcessEnvironment env = environment();
        env.insert("TESSALINK_SIMULATED_BOARD", "210");
        env.insert("TESSALINK_SIMULATED_BOARD_STORE", dir.filePath("store"));
        QMap<QString, QString> seen = runDriven("flashLinux", env);
        QDir(dir.filePath("images")).removeRecursively();

        QCOMPARE(seen["exit"], QString("0"));
        QCOMPARE(seen["error"], QString());
        QVERIFY2(seen["status"].startsWith("Board connected ("), qPrintable(seen["status"]));
        QCOMPARE(seen["messages"], QString());
        QVERIFY2(seen["log"].contains("All operations was completed successfully."),
                 qPrintable(seen["log"]));
        QFile stored(dir.filePath("store/kern"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll() == kernel);
    }

    void realProgramRunsWithTheSimulatedBoard()
    {
        QVERIFY(copyIn(binDir() + "/tessalink", "tessalink"));
        QVERIFY(QDir(dir.path()).mkpath("store"));
        QProcessEnvironment env = environment();
        env.insert("TESSALINK_SIMULATED_BOARD", "210");
        env.insert("TESSALINK_SIMULATED_BOARD_STORE", dir.filePath("store"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(dir.filePath("tessalink"), {});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAll()).contains("Simulated board 210"), 10000);
        // Still up a while after its first look for a board.
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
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
