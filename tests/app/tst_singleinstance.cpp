// Starts copies of the real program. Each test has its own directory holding
// the executable and the catalogue (so its own settings.ini), its own runtime
// directory, where the program keeps its lock and its socket, and its own
// temporary directory, so these tests meet no copy started elsewhere on the
// machine. Where a test needs a second user, root runs copies as "nobody"
// too, or makes a user of its own for the test.
#include "app/singleinstanceguard.h"
#include "programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString semaphoreBase = QStringLiteral("LoxKey");
const QString segmentBase = QStringLiteral("CorvidstoneTessalink");
const QString stderrWarning = QStringLiteral("Cannot check for another running copy");
const QByteArray raiseReport = "Raise request: window visible, not minimised\n";

// Sets an environment variable while it lives: TMPDIR, where semaphores
// and segments are keyed, or XDG_RUNTIME_DIR, where the guard's lock lies.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const QString &value) : name(name), before(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentOverride()
    {
        if (before.isNull())
            qunsetenv(name);
        else
            qputenv(name, before);
    }

private:
    const char *name;
    QByteArray before;
};

// Whether a live process holds the lock of the file at `path`.
bool lockIsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A user made for the test and removed with it, where root may make one.
class TestUser
{
public:
    TestUser() : name(QStringLiteral("tlk%1").arg(::getpid()))
    {
        if (::geteuid() != 0)
            return;
        QProcess add;
        add.start(QStringLiteral("useradd"),
                  {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
        if (!add.waitForFinished(30000) || add.exitCode() != 0)
            return;
        if (const passwd *entry = ::getpwnam(name.toLocal8Bit().constData())) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
        }
    }
    ~TestUser()
    {
        if (uid == 0)
            return;
        QProcess remove;
        remove.start(QStringLiteral("userdel"), {name});
        remove.waitForFinished(30000);
    }
    bool exists() const { return uid != 0; }

    const QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Acts as `user` (its effective ids) while it lives; root only.
class ActingAs
{
public:
    explicit ActingAs(const TestUser &user) { ok = ::setegid(user.gid) == 0 && ::seteuid(user.uid) == 0; }
    ~ActingAs()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("cannot return to root");
    }
    bool ok = false;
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
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("runtime")));
        // Readable by every user, and a temporary directory like /tmp; the
        // runtime directory is this user's alone, as a desktop makes it.
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(::chmod(QFile::encodeName(tmpPath()).constData(), 01777) == 0);
        QVERIFY(::chmod(QFile::encodeName(runtimePath()).constData(), 0700) == 0);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmpPath());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath());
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
        // An orderly end releases the lock: the next copy starts.
        QCOMPARE(heldLocks(), 0);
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
        // The lock file stays, but the kernel dropped the killed copy's lock.
        QVERIFY(!lockFiles().isEmpty());
        QCOMPARE(heldLocks(), 0);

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
        const EnvironmentOverride runtime("XDG_RUNTIME_DIR", runtimePath());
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
    // made (here root, for "nobody"), where the program once kept them, keep
    // no copy of that user out: its lock lies in a directory of its own.
    void someoneElsesObjectsDoNotKeepThisUserOut()
    {
        requireSecondUser();
        const QString user = QString::number(otherUser());
        const EnvironmentOverride tmp("TMPDIR", tmpPath());
        QSystemSemaphore squattedSemaphore(SingleInstanceGuard::userKey(semaphoreBase, user), 1,
                                           QSystemSemaphore::Open);
        QSharedMemory squattedSegment(SingleInstanceGuard::userKey(segmentBase, user));
        QVERIFY(squattedSegment.create(1));
        QSystemSemaphore(SingleInstanceGuard::userKey(segmentBase, user), 1, QSystemSemaphore::Create);

        QProcess *copy = start(otherUser());
        QVERIFY2(!copy->waitForFinished(2000), "the copy should not be kept out");
        QVERIFY(waitUntilHolding());
        QProcess *again = start(otherUser());
        QVERIFY2(again->waitForFinished(10000), "the copy should hold its guard");
        copy->terminate();
        QVERIFY(copy->waitForFinished(10000));
        QCOMPARE(copy->exitCode(), 0);
        QVERIFY(!copy->readAllStandardError().contains(stderrWarning.toLatin1()));
    }

    // A second local user who makes, under this user's names, the semaphore
    // (at 0, which once hung the program before any window), the segment
    // (which once made it end at once) and a listening socket where the
    // program kept them, and the directory the program falls back on without
    // a runtime directory: none of it keeps this user's copy from starting,
    // and no copy of this user's ever talks to the stranger's socket.
    void anotherUsersObjectsDoNothing_data()
    {
        QTest::addColumn<bool>("runtimeDirectory");
        QTest::newRow("with a runtime directory") << true;
        QTest::newRow("without a runtime directory") << false;
    }
    void anotherUsersObjectsDoNothing()
    {
        QFETCH(bool, runtimeDirectory);
        requireSecondUser();
        static const TestUser stranger;
        if (!stranger.exists())
            QSKIP("cannot make a user for the test (useradd)");
        const QString me = SingleInstanceGuard::currentUser();
        const EnvironmentOverride tmp("TMPDIR", tmpPath());
        std::unique_ptr<QSystemSemaphore> semaphore;
        std::unique_ptr<QSharedMemory> segment;
        QLocalServer oldPlace;
        QLocalServer fallbackPlace;
        oldPlace.setSocketOptions(QLocalServer::WorldAccessOption);
        fallbackPlace.setSocketOptions(QLocalServer::WorldAccessOption);
        {
            const ActingAs as(stranger);
            QVERIFY(as.ok);
            semaphore = std::make_unique<QSystemSemaphore>(SingleInstanceGuard::userKey(semaphoreBase, me), 0,
                                                           QSystemSemaphore::Create);
            segment = std::make_unique<QSharedMemory>(SingleInstanceGuard::userKey(segmentBase, me));
            QVERIFY(segment->create(1));
            QVERIFY(oldPlace.listen(QDir(tmpPath()).filePath(QStringLiteral("TessalinkWindow-") + me)));
            const QString fallback = tmpPath() + QStringLiteral("/tessalink-") + me;
            QVERIFY(QDir().mkdir(fallback));
            QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
            QVERIFY(fallbackPlace.listen(QDir(fallback).filePath(QStringLiteral("TessalinkWindow-") + me)));
        }
        if (!runtimeDirectory)
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TESSALINK_REPORT_RAISE"), QStringLiteral("1"));

        // The first copy shows its window: the driver says so.
        QProcess *first = startShowingWindow();
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown += first->readAllStandardOutput()).contains("show TMainWidget: "),
                                 15000);
        QProcess *second = start();
        if (runtimeDirectory) {
            // Kept out by this user's own copy, which it raises.
            QVERIFY(second->waitForFinished(10000));
            QCOMPARE(second->exitCode(), 0);
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += first->readAllStandardError()).contains(raiseReport), 5000);
        } else {
            // With nowhere safe to meet, each copy runs on its own, unguarded.
            QVERIFY2(!second->waitForFinished(2000), "an unguarded copy should run");
            QVERIFY(second->readAllStandardError().contains(stderrWarning.toLatin1()));
        }
        QTest::qWait(300);
        QVERIFY(!oldPlace.hasPendingConnections());
        QVERIFY(!fallbackPlace.hasPendingConnections());
        for (QProcess *copy : {first, second}) {
            if (copy->state() == QProcess::NotRunning)
                continue;
            copy->terminate();
            QVERIFY(copy->waitForFinished(10000));
            QCOMPARE(copy->exitCode(), 0);
        }
        {
            const ActingAs as(stranger);
            semaphore.reset();
            segment.reset();
            oldPlace.close();
            fallbackPlace.close();
            QDir(tmpPath() + QStringLiteral("/tessalink-") + me).removeRecursively();
        }
    }

    void unusableTemporaryDirectoryStillStarts()
    {
        // No runtime directory, and a file where the temporary directory
        // should be: no lock file can be made.
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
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
    QString runtimePath() const { return dir->filePath(QStringLiteral("runtime")); }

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

    // Starts a copy of this user's with the driver, which prints
    // "show TMainWidget: ..." once the main window shows.
    QProcess *startShowingWindow()
    {
        QFile script(dir->filePath(QStringLiteral("script.txt")));
        if (!script.open(QIODevice::WriteOnly) || script.write("show TMainWidget\n") <= 0)
            return nullptr;
        script.close();
        ProgramRun driven;
        driven.driverLibrary = QStringLiteral(DRIVER_LIBRARY);
        const QProcessEnvironment before = environment;
        environment.insert(QStringLiteral("LD_PRELOAD"), driven.preload());
        environment.insert(QStringLiteral("TESSALINK_DRIVER_SCRIPT"), script.fileName());
        QProcess *process = start();
        environment = before;
        return process;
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
        return QDir(runtimePath())
            .filePath(SingleInstanceGuard::userKey(QStringLiteral("TessalinkWindow"),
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

    // The guards' lock files: this user's in the runtime directory, another
    // user's (who has none given) in a directory of its own in tmp.
    QStringList lockFiles() const
    {
        QStringList files;
        QStringList places = {runtimePath()};
        for (const QString &own : QDir(tmpPath()).entryList({QStringLiteral("tessalink-*")}, QDir::Dirs))
            places << QDir(tmpPath()).filePath(own);
        for (const QString &place : places) {
            for (const QString &name : QDir(place).entryList({QStringLiteral("*.lock")}, QDir::Files))
                files << QDir(place).filePath(name);
        }
        return files;
    }
    int heldLocks() const
    {
        const QStringList files = lockFiles();
        return int(std::count_if(files.cbegin(), files.cend(), lockIsHeld));
    }

    // A copy holds the guard once its lock is taken. `users` is how many
    // users' copies hold one.
    bool waitUntilHolding(int users = 1)
    {
        if (!QTest::qWaitFor([this, users] { return heldLocks() >= users; }, 10000))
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
        const EnvironmentOverride tmp("TMPDIR", tmpPath());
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
