// The real program started as tools/run.sh starts it on a machine without a
// board: the sample images directory preset, a simulated 210 board on a
// paced high-speed link. Worked through its window by the preloaded driver,
// it flashes Linux from the sample, and it ends cleanly on SIGTERM.
#include "programrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
const QString sampleDir = QStringLiteral(SAMPLE_IMAGES_DIR);

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}
}

class TestSampleProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    ProgramRun run;

    static QString binDir() { return qEnvironmentVariable("TESSALINK_BIN_DIR"); }

    // Runs `script` to its end; what the program and the driver said.
    QByteArray runToEnd(const QByteArray &script, int *exitCode)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (!run.start(program, script))
            return "<not started>";
        const bool finished = program.waitForFinished(120000);
        if (!finished) {
            program.kill();
            program.waitForFinished();
        }
        *exitCode = finished && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        const QByteArray said = program.readAll();
        std::fputs(said.constData(), stderr);
        return said;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(binDir() + "/tessalink", dir.filePath("tessalink")));
        run.work = dir.filePath("run");
        run.program = dir.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
        run.board = "210,usb=high";
        run.extraEnvironment = QStringList{"TESSALINK_IMAGES_DIR=" + sampleDir};
        QVERIFY(run.prepare());
    }

    void flashesLinuxFromTheSample()
    {
        int exitCode = -1;
        const QByteArray said =
            runToEnd("wait-text Board connected\n"
                     "click Linux\n"
                     "wait-text root=/dev/mtdblock4 console=ttySAC0,115200 init=/linuxrc\n"
                     "click Start flashing\n"
                     "timeout 90\n"
                     "wait-text All operations was completed successfully.\n"
                     "click-at 882 13\n",
                     &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(said.contains("Images directory " + sampleDir.toUtf8() + " from TESSALINK_IMAGES_DIR"),
                 said.constData());
        QVERIFY2(!said.contains("box: "), said.constData());

        const QDir store(run.storeDirectory());
        const QStringList log = QString::fromUtf8(fileBytes(store.filePath("commands.log"))).split('\n');
        QStringList operations;
        for (const QString &line : log) {
            if (line.startsWith("CRVS "))
                operations << line.mid(5);
        }
        const auto size = [](const QString &name) {
            return QString::number(QFileInfo(QDir(sampleDir).filePath(name)).size(), 16);
        };
        const QString commandLine = "root=/dev/mtdblock4 console=ttySAC0,115200 init=/linuxrc";
        QCOMPARE(operations, (QStringList{"lfmt ", "lcdt HDMI720P60", "spbt " + size("bootloader/u-boot.bin"),
                                          "kern " + size("linux/zImage"),
                                          "cmdl " + QString::number(commandLine.size(), 16),
                                          "fsig " + size("linux/rootfs.img")}));
        const QList<QPair<QString, QString>> images = {
            {"spbt", "bootloader/u-boot.bin"}, {"kern", "linux/zImage"}, {"fsig", "linux/rootfs.img"}};
        for (const auto &image : images) {
            QVERIFY2(fileBytes(store.filePath(image.first))
                         == fileBytes(QDir(sampleDir).filePath(image.second)),
                     qPrintable(image.first + " differs from " + image.second));
        }
        QCOMPARE(QString::fromLatin1(fileBytes(store.filePath("cmdl"))), commandLine);
    }

    void startsWithTheSampleAndEndsOnTerminate()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(run.start(program, "wait-text Board connected\n"
                                   "click Ubuntu\n"
                                   "wait-text ubuntu/rootfs.img\n"
                                   "show QLineEdit\n"));
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (said += program.readAll())
                .contains("show QLineEdit: " + sampleDir.toUtf8() + "/ubuntu/rootfs.img"),
            said.constData(), 30000);
        QVERIFY2(said.contains("show QLineEdit: console=ttySAC0,115200 root=/dev/mmcblk0p2 rootwait"),
                 said.constData());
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
    TestSampleProcess test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sampleprocess.moc"
