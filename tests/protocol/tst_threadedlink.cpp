// The board link as the program runs it, on a thread of its own, against the
// simulated board: what receivers see keeps its order and its state, and
// commands queue behind the transfer they meet.
#include "linkfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <new>

#include <algorithm>
#include <memory>

namespace {

// A board whose transfers, once armed, meet a process at its memory limit.
class MemoryStarvedBoard : public UsbBackend
{
public:
    explicit MemoryStarvedBoard(SimulatedBoard &board) : board(board) {}
    std::vector<std::string> enumerateInterfaces() override { return board.enumerateInterfaces(); }
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        return board.describe(name, device, interface);
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override
    {
        std::unique_ptr<UsbInterface> inner = board.open(name, why);
        return inner ? std::make_unique<Interface>(std::move(inner), starved) : nullptr;
    }
    std::atomic<bool> starved{false};

private:
    class Interface : public UsbInterface
    {
    public:
        Interface(std::unique_ptr<UsbInterface> inner, std::atomic<bool> &starved)
            : inner(std::move(inner)), starved(starved)
        {
        }
        std::string name() const override { return inner->name(); }
        bool deviceDescriptor(UsbDeviceDescriptor &out) override { return inner->deviceDescriptor(out); }
        bool interfaceDescriptor(UsbInterfaceDescriptor &out) override
        {
            return inner->interfaceDescriptor(out);
        }
        bool serialNumber(std::string &out) override { return inner->serialNumber(out); }
        UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs, size_t &transferred) override
        {
            return inner->bulkRead(buffer, length, timeoutMs, transferred);
        }
        UsbResult bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs,
                            size_t &transferred) override
        {
            if (starved)
                throw std::bad_alloc();
            return inner->bulkWrite(data, length, timeoutMs, transferred);
        }
        void cancelTransfers() override { inner->cancelTransfers(); }
        void resumeTransfers() override { inner->resumeTransfers(); }

    private:
        std::unique_ptr<UsbInterface> inner;
        std::atomic<bool> &starved;
    };
    SimulatedBoard &board;
};

} // namespace

class TestThreadedLink : public QObject
{
    Q_OBJECT
private:
    // Leaves out the log lines, so that the order of the state signals can be compared without
    // depending on message texts.
    static QStringList withoutLogs(const QStringList &events)
    {
        QStringList kept;
        for (const QString &event : events) {
            if (!event.startsWith("Log("))
                kept << event;
        }
        return kept;
    }

private slots:
    void connectionsArriveInOrderWithTheirState()
    {
        // Declared before the link, which keeps a pointer to it: locals are destroyed in reverse
        // order, so the link goes first.
        SimulatedBoard board(boardConfig("4412"));
        // Its own backend: no program-wide choice is installed.
        BoardLink front(std::make_unique<TUsbDevCommand>(&board));
        QVERIFY(front.linkThread() && front.linkThread() != QThread::currentThread());
        Receiver receiver;
        connectBoardLinkSignals(&front, &receiver);
        QStringList states;
        // With this test object as context the lambda runs on the test's thread. It records what
        // the link's getters answer when the signal arrives.
        connect(&front, &BoardLink::Connected, this, [&](bool) {
            states << QString("%1 %2 %3").arg(front.IsConnected()).arg(front.cpuTypeValue())
                              .arg(front.hwInfo().contains("Exynos4412"));
        });

        QTRY_COMPARE_WITH_TIMEOUT(receiver.count("Connected(1)"), 1, 5000);
        // Each change waits until the signal for the one before has arrived, so a quick unplug and
        // plug cannot merge into one.
        board.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count("Connected(0)"), 1, 5000);
        board.plug();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count("Connected(1)"), 2, 5000);

        const QStringList once = {"CpuRecognized", "NewDevice", "Connected(1)"};
        QCOMPARE(withoutLogs(receiver.events), once + QStringList{"Connected(0)"} + once);
        // While unplugged, the connection flag and the hardware text are cleared, but the CPU type
        // keeps its value of 6.
        QCOMPARE(states, (QStringList{"1 6 1", "0 6 0", "1 6 1"}));
    }

    void stopEndsEveryWait_data();
    void stopEndsEveryWait();

    // Memory that runs out on the link's thread ends the link, not the
    // program: the link says why, its board is no longer held, and every
    // later command is dropped.
    void linkOutOfMemoryEndsTheLinkOnly()
    {
        SimulatedBoard board(boardConfig("210"));
        MemoryStarvedBoard starving(board);
        BoardLink front(std::make_unique<TUsbDevCommand>(&starving));
        Receiver receiver;
        connectBoardLinkSignals(&front, &receiver);
        QSignalSpy failed(&front, &BoardLink::linkFailed);
        QTRY_VERIFY_WITH_TIMEOUT(front.IsConnected(), 5000);
        QVERIFY(front.startFailure().isEmpty());

        starving.starved = true;
        front.LowFormat();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        const QString why = "The board link ran out of memory (see ulimit -v)";
        QCOMPARE(failed.at(0).at(0).toString(), why);
        QCOMPARE(front.startFailure(), why);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count("Connected(0)"), 1, 5000);
        QVERIFY(receiver.events.contains("Log(1," + why + ")"));
        QVERIFY(!front.IsConnected());
        QVERIFY(front.linkThread()->isFinished());
        front.SendKernel("anything");   // dropped
        QTest::qWait(50);
        QCOMPARE(receiver.count("Finished(0)") + receiver.count("Finished(1)"), 0);
    }

    void commandsQueueBehindATransfer()
    {
        SimulatedBoard board(boardConfig("210"));
        QTemporaryDir files;
        // 1048583 bytes make 2056 packets of 510 and a last one of 23, which keeps the link
        // sending when the next command arrives.
        QByteArray image(1024 * 1024 + 7, Qt::Uninitialized);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 31 + i / 509);
        QFile file(files.filePath("kernel"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
        file.close();

        BoardLink front(std::make_unique<TUsbDevCommand>(&board));
        Receiver receiver;
        connectBoardLinkSignals(&front, &receiver);
        QTRY_VERIFY_WITH_TIMEOUT(front.IsConnected(), 5000);
        receiver.events.clear();
        front.SendKernel(file.fileName());
        front.LowFormat();   // reaches the link while it sends: refused, the transfer goes on
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count("Finished(1)"), 1, 10000);

        QCOMPARE(board.storedFile("kern"), image);
        // Finished(0) is the refused LowFormat, and it comes before the success of the transfer
        // that it met.
        QCOMPARE(withoutLogs(receiver.events),
                 (QStringList{QString("Max(%1)").arg(image.size()), "Finished(0)", "Finished(1)"}));
        QVERIFY(receiver.events.contains("Log(1,Low Format error: Device busy)"));
        QCOMPARE(receiver.positions.value(0), 0);
        QCOMPARE(receiver.positions.last(), int(image.size()));
        // Equal neighbours would pass here; only a step backwards fails.
        QVERIFY(std::is_sorted(receiver.positions.begin(), receiver.positions.end()));
        QVERIFY(!board.commandLog().contains("CRVS lfmt "));
    }
};

void TestThreadedLink::stopEndsEveryWait_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("greeting a board that does not answer") << "greeting";
    QTest::newRow("low format the board holds") << "low format";
    QTest::newRow("writing to a board that takes no data") << "not taking";
    QTest::newRow("reading from a board that does not answer") << "silent";
}

// Whatever the link waits for, and however long the board would make it
// wait (every time-out sat out in full, a low format of ten minutes), the
// link stops within half a second of being asked, lets go of the board,
// and sends nothing more.
void TestThreadedLink::stopEndsEveryWait()
{
    QFETCH(QString, state);
    SimulatedBoard::Config config = boardConfig("4412");
    config.lowFormatMs = 10 * 60 * 1000;
    SimulatedBoard board(config);
    board.setTimeoutSitOutMs(-1);
    board.setAnswering(state != "greeting");
    QTemporaryDir files;
    QFile image(files.filePath("kernel"));
    QVERIFY(image.open(QIODevice::WriteOnly) && image.write(QByteArray(8 << 20, 'k')) == 8 << 20);
    image.close();

    auto front = std::make_unique<BoardLink>(std::make_unique<TUsbDevCommand>(&board));
    if (state == "greeting") {
        QTRY_VERIFY_WITH_TIMEOUT(board.commandLog().contains("SKIPINFO"), 5000);
    } else if (state == "low format") {
        QTRY_VERIFY_WITH_TIMEOUT(front->IsConnected(), 5000);
        front->LowFormat();
        QTRY_VERIFY_WITH_TIMEOUT(board.commandLog().contains("CRVS lfmt "), 5000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(front->IsConnected(), 5000);
        board.setTransferDelayUs(500);
        front->SendKernel(image.fileName());
        QTRY_VERIFY_WITH_TIMEOUT(board.exchangeCount() > 20, 5000);
        if (state == "not taking")
            board.setTakingData(false);
        else
            board.setAnswering(false);
    }
    QTest::qWait(200);   // the link is well inside its wait now
    QCOMPARE(board.openInterfaces(), 1);

    QElapsedTimer clock;
    clock.start();
    front.reset();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(board.openInterfaces(), 0);
    const int exchanges = board.exchangeCount();
    board.setAnswering(true);
    board.setTakingData(true);
    QTest::qWait(100);
    QCOMPARE(board.exchangeCount(), exchanges);
}

QTEST_GUILESS_MAIN(TestThreadedLink)
#include "tst_threadedlink.moc"
