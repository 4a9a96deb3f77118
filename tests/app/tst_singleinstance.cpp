// Starts copies of the real program. Each test has its own directory holding
// the executable and the catalogue (so its own settings.ini) and its own
// temporary directory, which keys the program's semaphore and shared memory,
// so these tests meet no copy started elsewhere on the machine.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        const QString bin = qEnvironmentVariable("TESSALINK_BIN_DIR");
        QVERIFY(QFile::copy(bin + QStringLiteral("/tessalink"), dir->filePath(QStringLiteral("tessalink"))));
        QVERIFY(QFile::copy(bin + QStringLiteral("/language-cn.qm"), dir->filePath(QStringLiteral("language-cn.qm"))));
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("tmp")));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), dir->filePath(QStringLiteral("tmp")));
    }

    void cleanup()
    {
        for (auto &copy : copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished();
            }
        }
        copies.clear();
        removeLeftovers();
        dir.reset();
    }

    void secondCopyEndsSilentlyWhileFirstRuns()
    {
        QProcess *first = start();
        QVERIFY(waitUntilHolding());
        QElapsedTimer clock;
        clock.start();
        QProcess *second = start();
        QVERIFY(second->waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 5000, "the second copy should end at once");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // It never built an application object, let alone a window.
        QCOMPARE(second->readAllStandardOutput(), QByteArray());
        QCOMPARE(second->readAllStandardError(), QByteArray());

        QTest::qWait(300);
        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        // Start-up only reads the settings file; a missing one stays missing.
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("settings.ini"))));
        // An orderly end releases the segment: the next copy starts.
        QVERIFY(segmentFiles().isEmpty());
        QProcess *next = start();
        QVERIFY(!next->waitForFinished(1500));
    }

    void copyAfterCrashStarts()
    {
        QProcess *crashed = start();
        QVERIFY(waitUntilHolding());
        crashed->kill();
        QVERIFY(crashed->waitForFinished(10000));
        QCOMPARE(crashed->exitStatus(), QProcess::CrashExit);
        QVERIFY2(!segmentFiles().isEmpty(), "a killed copy leaves its segment behind");

        QProcess *next = start();
        QVERIFY2(!next->waitForFinished(2000), "the copy after the crash should keep running");
        QCOMPARE(next->state(), QProcess::Running);
        // ... and it holds the guard itself.
        QProcess *third = start();
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(next->state(), QProcess::Running);
        next->terminate();
        QVERIFY(next->waitForFinished(10000));
        QCOMPARE(next->exitCode(), 0);
    }

    void unusableTemporaryDirectoryStillStarts()
    {
        // A file where the directory should be: no key file can be made.
        environment.insert(QStringLiteral("TMPDIR"), dir->filePath(QStringLiteral("language-cn.qm")));
        QProcess *only = start();
        QVERIFY2(!only->waitForFinished(2000), "a copy that cannot check should run unguarded");
        only->terminate();
        QVERIFY(only->waitForFinished(10000));
        QCOMPARE(only->exitCode(), 0);
        QVERIFY(only->readAllStandardError().contains("Cannot check for another running copy"));
    }

private:
    QProcess *start()
    {
        copies.push_back(std::make_unique<QProcess>());
        QProcess *process = copies.back().get();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(dir->path());
        process->start(dir->filePath(QStringLiteral("tessalink")), {});
        process->waitForStarted();
        return process;
    }

    QStringList segmentFiles() const
    {
        return QDir(dir->filePath(QStringLiteral("tmp"))).entryList({QStringLiteral("qipc_sharedmemory_*")});
    }

    // The segment's key file appears while the copy holds the semaphore, so
    // a copy started afterwards finds the segment.
    bool waitUntilHolding()
    {
        if (!QTest::qWaitFor([this] { return !segmentFiles().isEmpty(); }, 10000))
            return false;
        QTest::qWait(500);
        return true;
    }

    // Removes the kernel objects a killed copy leaves: the segment (attaching
    // and detaching removes it when nobody holds it), the guard's semaphore
    // and the one the segment locks itself with, which shares its key.
    void removeLeftovers()
    {
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir->filePath(QStringLiteral("tmp")).toLocal8Bit());
        {
            QSharedMemory segment(QStringLiteral("CorvidstoneTessalink"));
            if (segment.attach())
                segment.detach();
            for (const char *key : {"LoxKey", "CorvidstoneTessalink"})
                QSystemSemaphore(QString::fromLatin1(key), 1, QSystemSemaphore::Create);
        }
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
    }

    std::unique_ptr<QTemporaryDir> dir;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> copies;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
