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
// afresh, one it still holds takes the next transfer.
void nextBoardWorks(LinkFixture &f)
{
    if (f.link->IsConnected()) {
        f.mark();
    } else {
        f.board.plug();
        QVERIFY(f.attach());
        QCOMPARE(f.link->cpuTypeValue(), 1);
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
    void cleanup() { setUsbReadWaitLimitMs(kUsbDefaultReadWaitLimitMs); }
    void boardLost_data();
    void boardLost();
    void badReply_data();
    void badReply();
    void silentBoard_data() { addStageRows(); }
    void silentBoard();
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
    setUsbReadWaitLimitMs(20000);

    LinkFixture f;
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
    expected << "Log(1,No answer from the board)" << "Connected(0)";
    QCOMPARE(f.receiver.events, expected + stageEnd(s));
    QVERIFY(!f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
    QVERIFY(clock.elapsed() < 5000);   // the sim's reads time out at once; the bound counts time-outs
    f.receiver.onEvent = nullptr;
    f.board.setAnswering(true);
    nextBoardWorks(f);
}

QTEST_GUILESS_MAIN(TestBoardFaults)
#include "tst_boardfaults.moc"
