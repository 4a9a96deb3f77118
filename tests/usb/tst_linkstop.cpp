// Board links on the libusb backend, against boards emulated by umockdev:
// a stop cancels the transfer in flight whatever the board does, and links
// that share the bus each see their own board leave and come back.

#include "emulatedusb.h" // glib before Qt: Qt's keyword macros clash with it

#include "boardlink/boardlink.h"
#include "boardlink/libusbbackend.h"
#include "boardlink/tusbdevcommand.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<BoardLink> linkOn(LibusbBackend &backend, const QString &port = QString())
{
    auto command = std::make_unique<TUsbDevCommand>(&backend);
    command->pinToPort(port);
    return std::make_unique<BoardLink>(std::move(command));
}

} // namespace

class TestLinkStop : public QObject
{
    Q_OBJECT

private slots:
    void stopEndsEveryWait_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("greeting a board that does not answer") << "greeting";
        QTest::newRow("low format the board holds") << "low format";
        QTest::newRow("writing to a board that takes no data") << "not taking";
        QTest::newRow("reading from a board that does not answer") << "silent";
    }
    // Each of these waits would last seconds to minutes; the stop cancels
    // the transfer in flight, and the board's interface is released.
    void stopEndsEveryWait()
    {
        QFETCH(QString, state);
        EmulatedBus bus;
        EmulatedDevice &board = bus.plug("2", bootloaderDevice());
        if (state != "greeting")
            board.answerEachWrite("O");   // taken for every step as it goes on
        LibusbBackend backend;
        QTemporaryDir files;
        QFile image(files.filePath("kernel"));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write(QByteArray(1 << 20, 'k')) == 1 << 20);
        image.close();

        std::unique_ptr<BoardLink> front = linkOn(backend);
        if (state == "greeting") {
            QTRY_VERIFY_WITH_TIMEOUT(board.received().startsWith("SKIPINFO") && board.waitingReads() == 1,
                                     5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(front->IsConnected(), 5000);
            if (state == "low format") {
                board.answerEachWrite(QByteArray());
                front->LowFormat();
                QTRY_VERIFY_WITH_TIMEOUT(board.received().endsWith("CRVS lfmt "), 5000);
            } else {
                front->SendKernel(image.fileName());
                QTRY_VERIFY_WITH_TIMEOUT(board.received().count('A') > 10, 5000);
                if (state == "not taking")
                    board.setOutCapacity(0);
                else
                    board.answerEachWrite(QByteArray());
            }
        }
        QTest::qWait(300);   // well inside the wait
        QCOMPARE(board.claimedInterfaces(), std::vector<unsigned>{0});

        QElapsedTimer clock;
        clock.start();
        front.reset();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(board.claimedInterfaces(), std::vector<unsigned>());
    }

    // One bus, two boards, a link pinned to each: both boards leave and
    // come back, and each link sees its own board go and return, though
    // the bus tells of each change only once.
    void twoLinksSeeTheirBoardsLeaveAndReturn()
    {
        EmulatedBus bus;
        LibusbBackend backend;
        QVERIFY(backend.reportsBusChanges());
        bus.plug("2", bootloaderDevice()).answerEachWrite("o");
        bus.plug("3", bootloaderDevice()).answerEachWrite("o");
        std::unique_ptr<BoardLink> links[] = {linkOn(backend, "usb:1-2"), linkOn(backend, "usb:1-3")};
        QSignalSpy first(links[0].get(), &BoardLink::Connected);
        QSignalSpy second(links[1].get(), &BoardLink::Connected);
        QTRY_VERIFY_WITH_TIMEOUT(first.count() == 1 && second.count() == 1, 5000);

        for (int round = 1; round <= 2; ++round) {
            bus.unplug("2");
            bus.unplug("3");
            QTRY_VERIFY_WITH_TIMEOUT(first.count() == 2 * round && second.count() == 2 * round, 5000);
            QVERIFY(!links[0]->IsConnected() && !links[1]->IsConnected());
            bus.plug("2", bootloaderDevice()).answerEachWrite("o");
            bus.plug("3", bootloaderDevice()).answerEachWrite("o");
            QTRY_VERIFY_WITH_TIMEOUT(first.count() == 2 * round + 1 && second.count() == 2 * round + 1, 5000);
            QCOMPARE(links[0]->port(), QString("usb:1-2"));
            QCOMPARE(links[1]->port(), QString("usb:1-3"));
        }
    }
};

int main(int argc, char **argv) { return runEmulatedUsbTest<TestLinkStop>(argc, argv); }

#include "tst_linkstop.moc"
