// The complete program, driven through its window with the simulated
// board: flash a Linux kernel and root file system, visit the Utilities page
// and come back, open the serial terminal, close the window. The program
// ends with 0, no message box comes up, and the board holds both images
// byte for byte.
#include "programrun.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data(size, '\0');
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The names of the files the board stored whose contents equal `data`.
QStringList storedAs(const QString &store, const QByteArray &data)
{
    QStringList names;
    for (const QFileInfo &entry : QDir(store).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        if (entry.size() == data.size() && file.open(QIODevice::ReadOnly) && file.readAll() == data)
            names << entry.fileName();
    }
    return names;
}
}

class TestEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void flashBrowseAndClose()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // A copy of the program with an images directory beside it, which
        // the views load at start.
        const QString bin = qEnvironmentVariable("TESSALINK_BIN_DIR");
        QVERIFY(QFile::copy(bin + "/tessalink", work.filePath("tessalink")));
        QVERIFY(QFile::copy(bin + "/language-cn.qm", work.filePath("language-cn.qm")));
        QVERIFY(QDir(work.path()).mkdir("images"));
        const QByteArray kernel = randomBytes(300 * 1024 + 17, 1);
        const QByteArray rootFs = randomBytes(2 * 1024 * 1024 + 5, 2);
        QVERIFY(writeFile(work.filePath("images/zImage"), kernel));
        QVERIFY(writeFile(work.filePath("images/rootfs.img"), rootFs));
        QVERIFY(writeFile(work.filePath("images/Corvidstone.ini"),
                          "Linux-Kernel = zImage\r\nLinux-RootFs-InstallImage = rootfs.img\r\n"));

        ProgramRun run;
        run.work = work.filePath("run");
        run.program = work.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
        QVERIFY(run.prepare());
        const int exitCode = run.run("wait-text Board connected\n"
                                     "show statusText\n"
                                     "click Linux\n"
                                     "wait-text Linux RootFs: \n"
                                     "click Start flashing\n"
                                     "timeout 120\n"
                                     "wait-text All operations was completed successfully.\n"
                                     "timeout 30\n"
                                     "click Utilities\n"
                                     "wait-text CardScribe\n"
                                     "click Download\n"
                                     "wait-text All operations was completed successfully.\n"
                                     "click Serial Port\n"
                                     "wait-text Serial assistant\n"
                                     "click-at 882 13\n");
        QCOMPARE(exitCode, 0);
        const QStringList status = run.shown("statusText");
        QVERIFY2(status.size() == 1 && status[0].startsWith("Board connected ("),
                 qPrintable(status.join(", ")));
        // Nothing went wrong on the way: no message box came up.
        QCOMPARE(run.boxes(), QStringList());
        QCOMPARE(storedAs(run.storeDirectory(), kernel), QStringList{"kern"});
        QCOMPARE(storedAs(run.storeDirectory(), rootFs).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
