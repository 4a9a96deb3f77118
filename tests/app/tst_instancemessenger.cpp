// The messenger between copies of the program, on sockets in a temporary
// directory: which bytes raise the window, how a leftover socket is taken
// over and a live one left alone, how long a second copy waits, and where
// the program's own socket lies.
#include "app/instancemessenger.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

class TestInstanceMessenger : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString name() const { return dir.filePath(QStringLiteral("messenger")); }

    // A socket file as a crashed copy leaves it: bound, with no one listening.
    bool leaveDeadSocket() const
    {
        const QByteArray path = QFile::encodeName(name());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound && QFile::exists(name());
    }

private slots:
    void cleanup() { QLocalServer::removeServer(name()); }

    void onlyTheExactRequestRaises_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("raises");
        QTest::newRow("the request") << QByteArray("raise\n") << 1;
        QTest::newRow("the request in two writes") << QByteArray("ra|ise\n") << 1;
        QTest::newRow("what follows is not read") << QByteArray("raise\nraise\n") << 1;
        QTest::newRow("without its end of line") << QByteArray("raise") << 0;
        QTest::newRow("other case") << QByteArray("RAISE\n") << 0;
        QTest::newRow("a longer word") << QByteArray("raised\n") << 0;
        QTest::newRow("behind other bytes") << QByteArray("xraise\n") << 0;
        QTest::newRow("with a zero byte") << QByteArray("rai\0se\n", 7) << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
        QTest::newRow("a flood") << QByteArray(4 * 1024 * 1024, 'r') << 0;
    }
    void onlyTheExactRequestRaises()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, raises);
        InstanceMessenger messenger(name());
        QVERIFY(messenger.isListening());
        QSignalSpy raised(&messenger, &InstanceMessenger::raiseRequested);
        QLocalSocket peer;
        peer.connectToServer(name());
        QVERIFY(peer.waitForConnected(2000));
        for (const QByteArray &piece : sent.split('|')) {
            peer.write(piece);
            QTest::qWait(0);
            QTRY_COMPARE(peer.bytesToWrite(), 0);
        }
        // The messenger hangs up on every peer, at the latest when it has
        // waited its time for the rest of a request.
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState,
                                  InstanceMessenger::peerWaitMs + 2000);
        QCOMPARE(raised.count(), raises);
    }

    void leftoverSocketIsTakenOver()
    {
        QVERIFY(leaveDeadSocket());
        InstanceMessenger messenger(name());
        QVERIFY(messenger.isListening());
        QSignalSpy raised(&messenger, &InstanceMessenger::raiseRequested);
        QLocalSocket peer;
        peer.connectToServer(name());
        QVERIFY(peer.waitForConnected(2000));
        peer.write(InstanceMessenger::raiseRequest());
        QTRY_COMPARE(raised.count(), 1);
    }

    void liveServerIsLeftAlone()
    {
        QLocalServer live;
        QVERIFY(live.listen(name()));
        InstanceMessenger messenger(name());
        QVERIFY(!messenger.isListening());
        // The live server still gets what is sent to the name.
        QLocalSocket peer;
        peer.connectToServer(name());
        QVERIFY(peer.waitForConnected(2000));
        QTRY_VERIFY(live.hasPendingConnections());
    }

    // A second copy never waits longer than it was given, whether no one
    // listens or a server takes the connection and then says nothing.
    void askingIsBounded_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no one listens") << false;
        QTest::newRow("a server that never reads") << true;
    }
    void askingIsBounded()
    {
        QFETCH(bool, listening);
        QLocalServer mute;
        if (listening)
            QVERIFY(mute.listen(name()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!InstanceMessenger::askToRaise(name(), 1000));
        QVERIFY2(clock.elapsed() < 1800, qPrintable(QString::number(clock.elapsed())));
    }

    // The name lies in this user's runtime directory while that is a
    // directory only this user may enter, else in a directory of the same
    // kind made in the temporary directory; and it names the user.
    void nameIsPerUserInAPrivateDirectory_data()
    {
        QTest::addColumn<QString>("runtimeMode");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime directory") << "0700" << true;
        QTest::newRow("runtime directory others may enter") << "0755" << false;
        QTest::newRow("no runtime directory") << "" << false;
    }
    void nameIsPerUserInAPrivateDirectory()
    {
        QFETCH(QString, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir base;
        const QString runtime = base.filePath(QStringLiteral("runtime"));
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(tmp));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode.toInt(nullptr, 8))) == 0);
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        if (runtimeMode.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const QString own = InstanceMessenger::defaultName();
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        qputenv("TMPDIR", tmpBefore);

        const QString user = QString::number(::geteuid());
        const QString directory = inRuntime ? runtime : tmp + QStringLiteral("/tessalink-") + user;
        QCOMPARE(own, directory + QStringLiteral("/TessalinkWindow-") + user);
        QCOMPARE(QFileInfo(directory).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestInstanceMessenger)
#include "tst_instancemessenger.moc"
