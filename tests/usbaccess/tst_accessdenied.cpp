// A board in download mode whose device node we may not open: the link says
// so once per board instead of looking as if no board were there, and
// connects as soon as the permission is there.

#include "emulatedusb.h"  // glib before Qt: Qt's keyword macros clash with it

#include "boardlink/libusbbackend.h"
#include "boardlink/tusbdevice.h"
#include "boardlink/usbtransport.h"
#include "filepermissions.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

class TestAccessDenied : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        bus = std::make_unique<EmulatedBus>();
        backend = std::make_unique<LibusbBackend>();
        asUser.emplace();
        if (!asUser->active && geteuid() == 0)
            QSKIP("root that cannot drop its file capabilities opens anything");
    }
    void cleanup()
    {
        asUser.reset();
        backend.reset();
        bus.reset();
    }

    void deniedBoardIsReportedOncePerBoard()
    {
        plugLockedBoard("2");
        TUsbDevice link(backend.get());
        link.usbTransport().setReadWaitLimitMs(500);
        QSignalSpy denied(&link, &TUsbDevice::accessDeniedChanged);
        QSignalSpy logs(&link, &TUsbDevice::ReportLog);
        QSignalSpy connected(&link, &TUsbDevice::Connected);
        QTRY_COMPARE_WITH_TIMEOUT(denied.count(), 1, 3000);
        QCOMPARE(denied.at(0).at(0).toBool(), true);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.at(0).at(0).toInt(), 1);
        QVERIFY(logs.at(0).at(1).toString().contains("access was denied: run 'tessalink-cli udev' for the steps"));

        // Later polls find the same board: nothing new is said.
        QTest::qWait(2500);
        QCOMPARE(denied.count(), 1);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(connected.count(), 0);

        bus->unplug("2");
        QTRY_COMPARE_WITH_TIMEOUT(denied.count(), 2, 3000);
        QCOMPARE(denied.at(1).at(0).toBool(), false);

        // A board plugged in afresh is a new board to report.
        plugLockedBoard("3");
        QTRY_COMPARE_WITH_TIMEOUT(denied.count(), 3, 3000);
        QCOMPARE(denied.at(2).at(0).toBool(), true);
        QCOMPARE(logs.count(), 2);
        QCOMPARE(connected.count(), 0);
    }

    void grantedAccessConnects()
    {
        EmulatedDevice &board = plugLockedBoard("2");
        for (int i = 0; i < 20; ++i)
            board.queueIn("o");
        TUsbDevice link(backend.get());
        link.usbTransport().setReadWaitLimitMs(500);
        QSignalSpy denied(&link, &TUsbDevice::accessDeniedChanged);
        QSignalSpy connected(&link, &TUsbDevice::Connected);
        QTRY_COMPARE_WITH_TIMEOUT(denied.count(), 1, 3000);

        // What the rules do once installed and the board replugged.
        QVERIFY(QFile::setPermissions(bus->nodeFile("2"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 3000);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QCOMPARE(denied.count(), 2);
        QCOMPARE(denied.at(1).at(0).toBool(), false);
    }

private:
    // A board in download mode whose device node nobody may open.
    EmulatedDevice &plugLockedBoard(const QString &port)
    {
        EmulatedDevice &board = bus->plug(port, bootloaderDevice());
        if (!QFile::setPermissions(bus->nodeFile(port), QFileDevice::Permissions()))
            qFatal("cannot lock the device node");
        return board;
    }

    std::unique_ptr<EmulatedBus> bus;
    std::unique_ptr<LibusbBackend> backend;
    std::optional<FilePermissionsApply> asUser;
};

int main(int argc, char **argv)
{
    return runEmulatedUsbTest<TestAccessDenied>(argc, argv);
}

#include "tst_accessdenied.moc"
