// Starts copies of the real program. Each test has its own directory holding
// the executable and the catalogue (so its own settings.ini) and its own
// temporary directory, which keys the program's semaphore and shared memory,
// so these tests meet no copy started elsewhere on the machine. Where a test
// needs a second user, root runs copies as "nobody" too.
#include "app/singleinstanceguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString semaphoreBase = QStringLiteral("LoxKey");
const QString segmentBase = QStringLiteral("CorvidstoneTessalink");
const QString stderrWarning = QStringLiteral("Cannot check for another running copy");
const QByteArray raiseReport = "Raise request: window visible, not minimised\n";

// Sets TMPDIR, which keys the semaphores and segments, while it lives.
class TemporaryDirectoryOverride
{
public:
    explicit TemporaryDirectoryOverride(const QString &dir) : before(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", dir.toLocal8Bit());
    }
    ~TemporaryDirectoryOverride()
    {
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
    }

private:
    QByteArray before;
};
}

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
        // Readable by every user, and a temporary directory like /tmp.
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(::chmod(QFile::encodeName(tmpPath()).constData(), 01777) == 0);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmpPath());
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

    // The running copy learns of the second through its socket (and says so
    // on stderr under TESSALINK_REPORT_RAISE); a stranger's bytes on that
    // socket do nothing. After a crash the next copy takes the socket over.
    void secondCopyRaisesTheFirst_data()
    {
        QTest::addColumn<bool>("afterCrash");
        QTest::newRow("first copy") << false;
        QTest::newRow("copy after a crash") << true;
    }
    void secondCopyRaisesTheFirst()
    {
        QFETCH(bool, afterCrash);
        environment.insert(QStringLiteral("TESSALINK_REPORT_RAISE"), QStringLiteral("1"));
        if (afterCrash) {
            QProcess *crashed = start();
            QVERIFY(waitUntilHolding());
            QVERIFY(waitUntilListening());
            crashed->kill();
            QVERIFY(crashed->waitForFinished(10000));
            QVERIFY2(QFileInfo::exists(socketPath()), "a killed copy leaves its socket behind");
        }
        QProcess *first = start();
        QVERIFY(waitUntilHolding());
        QVERIFY(waitUntilListening());

        QLocalSocket stranger;
        stranger.connectToServer(socketPath());
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("hello\n");
        QVERIFY(stranger.waitForDisconnected(5000));

        QProcess *second = start();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardError(), QByteArray());
        QByteArray firstSaid;
        QTRY_VERIFY_WITH_TIMEOUT((firstSaid += first->readAllStandardError()).contains(raiseReport), 5000);
        QCOMPARE(firstSaid.count(raiseReport), 1);

        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(!(firstSaid + first->readAllStandardError()).contains("Cannot listen"));
        QVERIFY2(!QFileInfo::exists(socketPath()), "an orderly end removes the socket");
    }

    // Guards in one process stand for copies of different users or the same.
    void keysArePerUser_data()
    {
        QTest::addColumn<QString>("firstUser");
        QTest::addColumn<QString>("secondUser");
        QTest::addColumn<bool>("secondKeptOut");
        QTest::newRow("two users") << "1000" << "1001" << false;
        QTest::newRow("same user") << "1000" << "1000" << true;
    }
    void keysArePerUser()
    {
        QFETCH(QString, firstUser);
        QFETCH(QString, secondUser);
        QFETCH(bool, secondKeptOut);
        const TemporaryDirectoryOverride tmp(tmpPath());
        const SingleInstanceGuard first(semaphoreBase, segmentBase, firstUser);
        QVERIFY(!first.anotherCopyRuns());
        const SingleInstanceGuard second(semaphoreBase, segmentBase, secondUser);
        QCOMPARE(second.anotherCopyRuns(), secondKeptOut);
        // Each user's guard really holds: a further copy of either stays out.
        QVERIFY(SingleInstanceGuard(semaphoreBase, segmentBase, firstUser).anotherCopyRuns());
        QVERIFY(SingleInstanceGuard(semaphoreBase, segmentBase, secondUser).anotherCopyRuns());
    }

    // Copies of the real program run by two users on one machine.
    void eachUserHasOneCopy_data()
    {
        QTest::addColumn<bool>("otherUserFirst");
        QTest::newRow("other user first") << true;
        QTest::newRow("this user first") << false;
    }
    void eachUserHasOneCopy()
    {
        QFETCH(bool, otherUserFirst);
        requireSecondUser();
        const std::optional<uid_t> other = otherUser();
        const std::optional<uid_t> firstUser = otherUserFirst ? other : std::nullopt;
        const std::optional<uid_t> secondUser = otherUserFirst ? std::nullopt : other;
        QProcess *first = start(firstUser);
        QVERIFY(waitUntilHolding(1));
        QProcess *second = start(secondUser);
        QVERIFY2(!second->waitForFinished(2000), "the second user's copy should keep running");
        QVERIFY(waitUntilHolding(2));
        QVERIFY2(!second->readAllStandardError().contains(stderrWarning.toLatin1()),
                 "the second user's copy should be guarded");
        for (const std::optional<uid_t> &user : {firstUser, secondUser}) {
            QProcess *again = start(user);
            QVERIFY(again->waitForFinished(10000));
            QCOMPARE(again->exitCode(), 0);
        }
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(second->state(), QProcess::Running);
        for (QProcess *copy : {first, second}) {
            copy->terminate();
            QVERIFY(copy->waitForFinished(10000));
            QCOMPARE(copy->exitCode(), 0);
        }
    }

    // A segment and a semaphore under a user's own keys that someone else
    // made (here root, for "nobody"), which that user may not open, keep
    // no copy of that user out: it runs, unguarded, and says so.
    void someoneElsesObjectsDoNotKeepThisUserOut()
    {
        requireSecondUser();
        const QString user = QString::number(otherUser());
        const TemporaryDirectoryOverride tmp(tmpPath());
        QSystemSemaphore squattedSemaphore(SingleInstanceGuard::userKey(semaphoreBase, user), 1,
                                           QSystemSemaphore::Open);
        QSharedMemory squattedSegment(SingleInstanceGuard::userKey(segmentBase, user));
        QVERIFY(squattedSegment.create(1));
        // Without the segment's own lock, which the other user could not
        // open either, the copy gets as far as attaching to the segment.
        QSystemSemaphore(SingleInstanceGuard::userKey(segmentBase, user), 1, QSystemSemaphore::Create);

        QProcess *copy = start(otherUser());
        QVERIFY2(!copy->waitForFinished(2000), "the copy should not be kept out");
        copy->terminate();
        QVERIFY(copy->waitForFinished(10000));
        QCOMPARE(copy->exitCode(), 0);
        QVERIFY(copy->readAllStandardError().contains(stderrWarning.toLatin1()));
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
        QVERIFY(only->readAllStandardError().contains(stderrWarning.toLatin1()));
    }

private:
    QString tmpPath() const { return dir->filePath(QStringLiteral("tmp")); }

    static uid_t otherUser()
    {
        const passwd *entry = ::getpwnam("nobody");
        return entry ? entry->pw_uid : 0;
    }

    void requireSecondUser() const
    {
        if (::geteuid() != 0 || otherUser() == 0)
            QSKIP("needs root and the user \"nobody\" to run copies as a second user");
        for (QDir up(dir->path()); !up.isRoot(); up.cdUp()) {
            if (!(QFileInfo(up.path()).permissions() & QFile::ExeOther))
                QSKIP("the second user cannot reach the test's directory");
        }
    }

    // Starts a copy of the program, as `user` when given.
    QProcess *start(std::optional<uid_t> user = std::nullopt)
    {
        copies.push_back(std::make_unique<QProcess>());
        QProcess *process = copies.back().get();
        if (user) {
            const uid_t uid = *user;
            process->setChildProcessModifier([uid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            });
            QProcessEnvironment otherEnvironment = environment;
            // The test's runtime directory is root's.
            otherEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            process->setProcessEnvironment(otherEnvironment);
        } else {
            process->setProcessEnvironment(environment);
        }
        process->setWorkingDirectory(dir->path());
        process->start(dir->filePath(QStringLiteral("tessalink")), {});
        process->waitForStarted();
        return process;
    }

    // Where this user's running copy listens for a second one.
    QString socketPath() const
    {
        return QDir(tmpPath()).filePath(SingleInstanceGuard::userKey(QStringLiteral("TessalinkWindow"),
                                                                     SingleInstanceGuard::currentUser()));
    }
    // A socket file alone may be a dead copy's: the copy listens once it answers.
    bool waitUntilListening() const
    {
        return QTest::qWaitFor(
            [this] {
                QLocalSocket probe;
                probe.connectToServer(socketPath());
                return probe.waitForConnected(100);
            },
            10000);
    }

    QStringList segmentFiles() const
    {
        return QDir(tmpPath()).entryList({QStringLiteral("qipc_sharedmemory_*")});
    }

    // The segment's key file appears while the copy holds the semaphore, so
    // a copy started afterwards finds the segment. `users` is how many
    // users' copies hold one.
    bool waitUntilHolding(int users = 1)
    {
        if (!QTest::qWaitFor([this, users] { return segmentFiles().size() >= users; }, 10000))
            return false;
        QTest::qWait(500);
        return true;
    }

    // Removes the kernel objects a killed copy leaves, for this user and the
    // second one: the segment (attaching and detaching removes it when nobody
    // holds it), the guard's semaphore and the one the segment locks itself
    // with, which shares its key.
    void removeLeftovers()
    {
        const TemporaryDirectoryOverride tmp(tmpPath());
        for (const QString &user : {SingleInstanceGuard::currentUser(), QString::number(otherUser())}) {
            QSharedMemory segment(SingleInstanceGuard::userKey(segmentBase, user));
            if (segment.attach())
                segment.detach();
            for (const QString &base : {semaphoreBase, segmentBase})
                QSystemSemaphore(SingleInstanceGuard::userKey(base, user), 1, QSystemSemaphore::Create);
        }
    }

    std::unique_ptr<QTemporaryDir> dir;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> copies;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
