// The board link as the program runs it, on a thread of its own, against the
// simulated board: what receivers see keeps its order and its state, and
// commands queue behind the transfer they meet.
#include "linkfixture.h"

#include <QThread>

#include <algorithm>
#include <memory>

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

QTEST_GUILESS_MAIN(TestThreadedLink)
#include "tst_threadedlink.moc"
