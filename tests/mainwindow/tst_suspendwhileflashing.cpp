// While a flash runs the program holds logind's inhibitor lock against
// suspending, and gives it back when the run ends; where there is no logind,
// nothing changes. A private bus stands in for the system bus, with a fake
// logind on it that hands out one end of a pipe as the lock: the pipe hangs
// up once the program has closed its end.
#include "boardlink/usbbackendselect.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/suspendwhileflashing.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "process/suspendinhibitor.h"
#include "sim/simulatedboard.h"
#include "tests/support/messageboxcatcher.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// logind's manager, as far as the program uses it.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Call {
        QString what, who, why, mode;
    };
    QList<Call> calls;
    QList<int> heldEnds; // our ends of the locks handed out

    // Whether the program still holds the lock of call `index`.
    bool stillHeld(int index) const
    {
        pollfd watch{heldEnds.at(index), POLLIN, 0};
        return ::poll(&watch, 1, 0) == 0;
    }
    ~FakeLogind() override
    {
        for (int fd : std::as_const(heldEnds))
            ::close(fd);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        calls.append({what, who, why, mode});
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        heldEnds.append(ends[0]);
        // The reply carries a copy; this one goes.
        const QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }
};

class TestSuspendWhileFlashing : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir busDir;
    QProcess bus;
    FakeLogind logind;
    QString address;

    static QDBusConnection fakeSide() { return QDBusConnection(QStringLiteral("fake logind")); }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:dir=" + busDir.path()});
        QVERIFY(bus.waitForStarted());
        QVERIFY(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // What the program takes for the system bus, before it first asks.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        QDBusConnection fake = QDBusConnection::connectToBus(address, QStringLiteral("fake logind"));
        QVERIFY(fake.isConnected());
        QVERIFY(fake.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                    QDBusConnection::ExportAllSlots));
        QVERIFY(fake.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake logind"));
        bus.terminate();
        bus.waitForFinished();
    }

    void lockIsAskedForAndGivenBack()
    {
        logind.calls.clear();
        SuspendInhibitor inhibitor;
        QSignalSpy held(&inhibitor, &SuspendInhibitor::held);
        inhibitor.acquire(QStringLiteral("A board is being flashed"));
        // Asking twice while asking asks once.
        inhibitor.acquire(QStringLiteral("A board is being flashed"));
        QVERIFY(held.wait(10000));
        QCOMPARE(logind.calls.size(), 1);
        QCOMPARE(logind.calls[0].what, QStringLiteral("sleep:idle"));
        QCOMPARE(logind.calls[0].who, QStringLiteral("Tessalink"));
        QCOMPARE(logind.calls[0].why, QStringLiteral("A board is being flashed"));
        QCOMPARE(logind.calls[0].mode, QStringLiteral("block"));
        QVERIFY(inhibitor.isHeld());
        const int lock = int(logind.heldEnds.size()) - 1;
        QVERIFY(logind.stillHeld(lock));
        inhibitor.release();
        // Given back at once (the answer's own copy goes with the answer).
        QTRY_VERIFY_WITH_TIMEOUT(!logind.stillHeld(lock), 2000);
    }

    // A release that comes before logind's answer gives the lock back as
    // soon as it arrives.
    void releaseBeforeTheAnswer()
    {
        logind.calls.clear();
        SuspendInhibitor inhibitor;
        inhibitor.acquire(QStringLiteral("x"));
        inhibitor.release();
        QTRY_COMPARE_WITH_TIMEOUT(logind.calls.size(), 1, 10000);
        const int lock = int(logind.heldEnds.size()) - 1;
        QTRY_VERIFY_WITH_TIMEOUT(!logind.stillHeld(lock), 5000);
        QVERIFY(!inhibitor.isHeld());
    }

    // The window: held from the start of a flash to its end, with logind;
    // without it, the flash runs as ever.
    void heldWhileAFlashRuns_data()
    {
        QTest::addColumn<bool>("withLogind");
        QTest::newRow("logind there") << true;
        QTest::newRow("no logind") << false;
    }
    void heldWhileAFlashRuns()
    {
        QFETCH(bool, withLogind);
        if (!withLogind)
            QVERIFY(fakeSide().unregisterService(QStringLiteral("org.freedesktop.login1")));
        logind.calls.clear();
        SimulatedBoard::Config config;
        SimulatedBoard::parseSetting(QStringLiteral("210,usb=high"), config);
        SimulatedBoard board(config);
        setUsbBackend(&board);
        imagesDirectory = QStringLiteral(SOURCE_DIR "/examples/images");
        {
            MessageBoxCatcher boxes;
            TMainWidget window;
            auto *awake = new SuspendWhileFlashing(&window);
            QSignalSpy unavailable(awake->inhibitor(), &SuspendInhibitor::unavailable);
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(!window.hwInfo.isEmpty(), 10000);
            window.burnSystemWidget->menu->linuxButton->click();
            TConfigView *view = window.burnSystemWidget->linuxView;
            QVERIFY(logind.calls.isEmpty());
            view->oneKeyBurnButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(view->busy, 5000);
            if (withLogind) {
                QTRY_VERIFY_WITH_TIMEOUT(awake->inhibitor()->isHeld(), 10000);
                QCOMPARE(logind.calls.size(), 1);
                QVERIFY(logind.stillHeld(int(logind.heldEnds.size()) - 1));
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(unavailable.count() > 0, 10000);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!view->busy, 60000);
            QVERIFY(view->logTextEdit->toPlainText().contains("All operations was completed successfully."));
            QVERIFY(!awake->inhibitor()->isHeld());
            if (withLogind)
                QTRY_VERIFY_WITH_TIMEOUT(!logind.stillHeld(int(logind.heldEnds.size()) - 1), 2000);
            else
                QVERIFY(logind.calls.isEmpty());
            QCOMPARE(boxes.seen, QStringList());
        }
        imagesDirectory.clear();
        setUsbBackend(nullptr);
    }
};

QTEST_MAIN(TestSuspendWhileFlashing)
#include "tst_suspendwhileflashing.moc"
