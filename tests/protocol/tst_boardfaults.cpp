// A board lost, answering nonsense or falling silent at each stage of the
// protocol: the link ends the operation cleanly and the next board works.

#include "linkfixture.h"

#include "boardlink/usbtransport.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

enum Stage { Greeting, Identification, Announcement, MidTransfer, IdleWait, ControlCommand };
const char *const stageNames[] = {"greeting", "identification", "announcement",
                                  "mid-transfer", "idle wait", "control command"};

// A 3000-byte kernel on a 210 board: announcement, six packets, then GETINFO.
const int kernelSize = 3000;
int stageExchange(Stage stage)
{
    switch (stage) {
    case Greeting: return 2;          // counted from the board's first exchange
    case Identification: return 5;    // GETHW 1, the CPU line
    case Announcement: return 1;      // counted from after the greeting
    case MidTransfer: return 4;       // the third packet
    case IdleWait: return 8;          // the first status poll
    case ControlCommand: return 1;
    }
    return 0;
}

bool beforeAttach(Stage stage) { return stage == Greeting || stage == Identification; }

// Starts the operation of the stage on an attached board and lets it end.
void runStage(LinkFixture &f, Stage stage)
{
    if (stage == ControlCommand)
        f.link->LowFormat();
    else
        f.link->SendKernel(f.writeFile("zImage", patternBytes(kernelSize)));
    QVERIFY(f.waitIdle());
}

QStringList stageEnd(Stage stage)
{
    switch (stage) {
    case Greeting:
    case Identification: return {};
    case Announcement: return {"Log(1,Data not accept by the board)", "Finished(0)"};
    case MidTransfer: return {"Log(1,Data not accepted by the board)", "Finished(0)"};
    case IdleWait: return {"Log(1,Waitting idle bad response format)", "Finished(0)"};
    case ControlCommand: return {"Log(1,Low Format Failed)", "Finished(0)"};
    }
    return {};
}

QStringList stageStart(Stage stage)
{
    switch (stage) {
    case Announcement:
    case MidTransfer: return {"Max(3000)"};
    case IdleWait: return {"Max(3000)", "Log(0,Send File completed, Waitting...)"};
    default: return {};
    }
}

void addStageRows()
{
    QTest::addColumn<int>("stage");
    for (int stage = Greeting; stage <= ControlCommand; ++stage)
        QTest::newRow(stageNames[stage]) << stage;
}

// After the fault the link goes on: a board it lost is found and identified
// afresh when it is plugged in again, one it still holds takes the next transfer.
void nextBoardWorks(LinkFixture &f, int cpuType = 1)
{
    if (f.link->IsConnected()) {
        f.mark();
    } else {
        f.board.unplug();
        f.link->poll();
        f.board.plug();
        QVERIFY(f.attach());
        QCOMPARE(f.link->cpuTypeValue(), cpuType);
    }
    const QByteArray kernel = patternBytes(kernelSize, 7);
    f.link->SendKernel(f.writeFile("zImage.next", kernel));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));
    QCOMPARE(f.board.storedFile("kern"), kernel);
}

} // namespace

class TestBoardFaults : public QObject
{
    Q_OBJECT
private slots:
    void boardLost_data();
    void boardLost();
    void badReply_data();
    void badReply();
    void silentBoard_data() { addStageRows(); }
    void silentBoard();
    void stalledWrite_data();
    void stalledWrite();
    void replySplitAtATimeOut_data();
    void replySplitAtATimeOut();
    void replyLongerThanARead_data();
    void replyLongerThanARead();
};

void TestBoardFaults::boardLost_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("beforeReply");
    for (int stage = Greeting; stage <= ControlCommand; ++stage) {
        QTest::addRow("%s, on writing", stageNames[stage]) << stage << false;
        QTest::addRow("%s, before the reply", stageNames[stage]) << stage << true;
    }
}

void TestBoardFaults::boardLost()
{
    QFETCH(int, stage);
    QFETCH(bool, beforeReply);
    const Stage s = Stage(stage);

    LinkFixture f;
    if (!beforeAttach(s))
        QVERIFY(f.attach());
    const int n = beforeAttach(s) ? stageExchange(s) : f.exchange(stageExchange(s));
    if (beforeReply)
        f.board.loseDeviceBeforeReply(n);
    else
        f.board.loseDeviceAtExchange(n);
    if (beforeAttach(s))
        f.link->poll();
    else
        runStage(f, s);

    const QString lost = beforeReply ? "Log(1,Read USB Error)" : "Log(1,Write USB Error)";
    QCOMPARE(f.receiver.events, (stageStart(s) + QStringList{lost, "Connected(0)"} + stageEnd(s)));
    QVERIFY(!f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
    nextBoardWorks(f);
}

void TestBoardFaults::badReply_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("events");

    const QStringList refused{"Max(3000)", "Log(1,Data not accept by the board)", "Finished(0)"};
    const QStringList notAccepted{"Max(3000)", "Log(1,Data not accepted by the board)", "Finished(0)"};
    // The greeting's replies are not looked at.
    QTest::newRow("greeting") << int(Greeting) << QByteArray("x")
                              << QStringList{"CpuRecognized", "NewDevice", "Connected(1)"};
    QTest::newRow("identification, garbled CPU line")
        << int(Identification) << QByteArray("\xff\xfe", 2)
        << QStringList{"NewDevice", "Connected(1)"};
    QTest::newRow("announcement, done") << int(Announcement) << QByteArray("o") << refused;
    QTest::newRow("announcement, NUL first") << int(Announcement) << QByteArray("\0O", 2) << refused;
    QTest::newRow("announcement, empty") << int(Announcement) << QByteArray("") << refused;
    QTest::newRow("packet, refused") << int(MidTransfer) << QByteArray("x") << notAccepted;
    QTest::newRow("packet, O and more") << int(MidTransfer) << QByteArray("OK") << notAccepted;
    QTest::newRow("idle wait, data reply") << int(IdleWait) << QByteArray("O")
        << QStringList{"Max(3000)", "Log(0,Send File completed, Waitting...)",
                       "Log(1,Waitting idle bad response format)", "Finished(0)"};
    QTest::newRow("control command, status reply") << int(ControlCommand) << QByteArray("1 ")
        << QStringList{"Log(1,Low Format Failed)", "Finished(0)"};
}

void TestBoardFaults::badReply()
{
    QFETCH(int, stage);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, events);
    const Stage s = Stage(stage);

    LinkFixture f;
    if (beforeAttach(s)) {
        f.board.replyAtExchange(stageExchange(s), reply);
        f.link->poll();
    } else {
        QVERIFY(f.attach());
        f.board.replyAtExchange(f.exchange(stageExchange(s)), reply);
        runStage(f, s);
    }
    QCOMPARE(f.receiver.events, events);
    QVERIFY(f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
    nextBoardWorks(f);
}

// A board that stays attached but stops answering is given up within the
// transport's read bound, whichever exchange it stops at.
void TestBoardFaults::silentBoard()
{
    QFETCH(int, stage);
    const Stage s = Stage(stage);
    LinkFixture f;
    f.link->usbTransport().setReadWaitLimitMs(20000);
    if (!beforeAttach(s))
        QVERIFY(f.attach());
    // The moment the board falls silent: at once, or when the link reaches the stage.
    const QString silenceAt = s == Identification ? "CpuRecognized"
                              : s == IdleWait     ? "Log(0,Send File completed, Waitting...)"
                                                  : "";
    if (silenceAt.isEmpty() && s != MidTransfer)
        f.board.setAnswering(false);
    f.receiver.onEvent = [&](const QString &event) {
        if (event == silenceAt)
            f.board.setAnswering(false);
    };
    if (s == MidTransfer)
        QTimer::singleShot(0, [&] { f.board.setAnswering(false); });   // between two packets
    QElapsedTimer clock;
    clock.start();
    if (beforeAttach(s))
        f.link->poll();
    else
        runStage(f, s);

    QStringList expected = stageStart(s);
    if (s == Identification)
        expected << "CpuRecognized";
    // A status poll is asked once more before the board counts as lost.
    if (s == IdleWait)
        expected << "Log(0,No answer from the board: asking again)";
    expected << "Log(1,No answer from the board)" << "Connected(0)";
    if (beforeAttach(s))
        expected << "Log(1,The board (usb:1-1:0) does not answer: it is greeted again when it is "
                    "plugged in again, or in a minute)";
    QCOMPARE(f.receiver.events, expected + stageEnd(s));
    QVERIFY(!f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
    QVERIFY(clock.elapsed() < 5000);   // the sim's reads time out at once; the bound counts time-outs
    f.receiver.onEvent = nullptr;
    f.board.setAnswering(true);
    nextBoardWorks(f);
}

// A board that stops taking data ends the write within the write bound,
// however large the packet, and is given up like a silent one.
void TestBoardFaults::stalledWrite_data()
{
    QTest::addColumn<QString>("cpuCode");
    QTest::addColumn<bool>("midTransfer");   // else a control command
    QTest::addColumn<unsigned>("timeoutMs");  // asked by the stalled write
    QTest::addColumn<QStringList>("events");
    const QStringList lost{"Log(1,No answer from the board)", "Connected(0)"};
    QTest::newRow("control command") << "210" << false << 500u + 8 * 10
        << lost + QStringList{"Log(1,Low Format Failed)", "Finished(0)"};
    QTest::newRow("full-speed packet") << "210" << true << 500u + 8 * 511
        << QStringList{"Max(200000)"} + lost
               + QStringList{"Log(1,Data not accepted by the board)", "Finished(0)"};
    QTest::newRow("65535-byte packet") << "4412" << true << kUsbDefaultWriteWaitLimitMs
        << QStringList{"Max(200000)"} + lost
               + QStringList{"Log(1,Data not accepted by the board)", "Finished(0)"};
}

void TestBoardFaults::stalledWrite()
{
    QFETCH(QString, cpuCode);
    QFETCH(bool, midTransfer);
    QFETCH(unsigned, timeoutMs);
    QFETCH(QStringList, events);

    LinkFixture f(boardConfig(cpuCode));
    QVERIFY(f.attach());
    if (midTransfer) {
        QTimer::singleShot(0, [&] { f.board.setTakingData(false); });   // between two packets
        f.link->SendKernel(f.writeFile("zImage", patternBytes(200000)));
        QVERIFY(f.waitIdle());
    } else {
        f.board.setTakingData(false);
        f.link->LowFormat();
    }
    QCOMPARE(f.receiver.events, events);
    const auto transfers = f.board.transfers();
    QVERIFY(!transfers.back().in);
    QCOMPARE(transfers.back().result, UsbResult::Timeout);
    QCOMPARE(transfers.back().timeoutMs, timeoutMs);
    QVERIFY(!f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
    f.board.setTakingData(true);
    nextBoardWorks(f, cpuCode == "4412" ? 6 : 1);
}

// Part of a reply that came before a time-out belongs to it, whether the rest
// follows or the reply filled its last packet and no closing packet came.
void TestBoardFaults::replySplitAtATimeOut_data()
{
    QTest::addColumn<int>("exchange");   // from the board's first exchange
    QTest::addColumn<int>("splitAt");
    QTest::newRow("rest follows") << 5 << 5;         // GETHW 1, the CPU line
    QTest::newRow("no closing packet") << 6 << 64;   // GETHW 2, a line of 64 bytes
}

void TestBoardFaults::replySplitAtATimeOut()
{
    QFETCH(int, exchange);
    QFETCH(int, splitAt);
    const QString line = QString(63, QLatin1Char('L'));   // 64 bytes with its leading space
    SimulatedBoard::Config config = boardConfig();
    config.extraInfoLines << line;
    LinkFixture f(config);
    f.board.splitReplyAtExchange(exchange, splitAt);
    f.link->poll();

    QCOMPARE(f.receiver.events, (QStringList{"CpuRecognized", "NewDevice", "Connected(1)"}));
    QCOMPARE(f.receiver.hwInfos.value(0),
             "Corvidstone development board, Hyperload v2.1\nCPU: S5PV210 (210)\n" + line + '\n');
    QCOMPARE(f.link->cpuTypeValue(), 1);
    nextBoardWorks(f);
}

// A reply longer than one read is read to its end and the rest dropped, so
// the next command gets its own reply and not the tail of the one before.
void TestBoardFaults::replyLongerThanARead_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("events");
    const QStringList failed{"Log(1,Low Format Failed)", "Finished(0)"};
    const QString dropped = "Log(1,The board's reply was longer than 512 bytes: %1 more bytes were dropped)";
    QTest::newRow("exactly one read") << 512 << failed;
    QTest::newRow("one byte more") << 513 << QStringList{dropped.arg(1)} + failed;
    QTest::newRow("a partial piece more") << 600 << QStringList{dropped.arg(88)} + failed;
    QTest::newRow("a full piece more") << 1024 << QStringList{dropped.arg(512)} + failed;
    QTest::newRow("many pieces") << 5000 << QStringList{dropped.arg(4488)} + failed;
}

void TestBoardFaults::replyLongerThanARead()
{
    QFETCH(int, length);
    QFETCH(QStringList, events);

    LinkFixture f;
    QVERIFY(f.attach());
    f.board.replyAtExchange(f.exchange(1), QByteArray(length, 'x'));
    f.link->LowFormat();
    QCOMPARE(f.receiver.events, events);

    f.mark();
    f.link->SendLcdType("S70");
    QCOMPARE(f.receiver.events, (QStringList{"Log(0,Set LCD-Type Succeeded)", "Finished(1)"}));
    f.mark();
    f.link->poll();   // the keep-alive, answered in step too
    f.link->SendAddrOfUserBin("C0008000");
    QCOMPARE(f.receiver.events,
             (QStringList{"Log(0,Set User-Bin's Address Succeeded)", "Finished(1)"}));
    QVERIFY(f.link->IsConnected());
}

QTEST_GUILESS_MAIN(TestBoardFaults)
#include "tst_boardfaults.moc"
