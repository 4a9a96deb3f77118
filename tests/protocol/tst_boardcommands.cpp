// Identification and the one-shot control commands, checked on the wire.

#include "linkfixture.h"

// Drives a link against a simulated board and compares two records: the commands the board
// received and the events a view would get, in order. Tests of identification build a LinkFixture
// and poll it themselves. The others, save the one that needs no board, call attach() first, which
// polls once and resets the marks, so that commands() and the event list cover just the operation
// under test. Replies and losses are planted by exchange number, and must be in place before the
// call that reaches that exchange.
class TestBoardCommands : public QObject
{
    Q_OBJECT
private slots:
    void identification_data();
    void identification();
    void hardwareInformationEndsAtTenLinesOrANonSpaceReply_data();
    void hardwareInformationEndsAtTenLinesOrANonSpaceReply();
    void controlCommand_data();
    void controlCommand();
    void bootWithoutBoardFails();
    void bootReportsSuccessWhenTheBoardLeaves();
    void bootOutcomeFollowsTheWrite_data();
    void bootOutcomeFollowsTheWrite();
    void commandVariants_data();
    void commandVariants();
    void linkBookkeepingRunsBeforeViews_data();
    void linkBookkeepingRunsBeforeViews();
};

// A row gives the board's text and the outcome of one poll. The recognitions column counts
// CpuRecognized signals, because one line can raise more than one.
void TestBoardCommands::identification_data()
{
    QTest::addColumn<QString>("cpuCode");
    QTest::addColumn<QStringList>("extraLines");
    QTest::addColumn<int>("cpuType");
    QTest::addColumn<int>("packetSize");
    QTest::addColumn<int>("recognitions");

    const QStringList none;
    QTest::newRow("210") << "210" << none << 1 << 512 << 1;
    QTest::newRow("6410") << "6410" << none << 2 << 512 << 1;
    // The 2440 shares the 63-byte packet size of an unrecognised board; the other seven CPUs use
    // 512.
    QTest::newRow("2440") << "2440" << none << 3 << 63 << 1;
    QTest::newRow("2451") << "2451" << none << 4 << 512 << 1;
    QTest::newRow("2416") << "2416" << none << 5 << 512 << 1;
    QTest::newRow("4412") << "4412" << none << 6 << 512 << 1;
    QTest::newRow("5250") << "5250" << none << 7 << 512 << 1;
    QTest::newRow("3358") << "3358" << none << 8 << 512 << 1;
    // A board whose CPU is not recognised still connects: its type is 0, its packet size 63, and
    // CpuRecognized is not raised.
    QTest::newRow("no CPU line") << "" << none << 0 << 63 << 0;
    QTest::newRow("unknown number") << "" << QStringList{"CPU: 1234"} << 0 << 63 << 0;
    // Both numbers in the line match, so CpuRecognized is raised twice. 210 would give type 1 and
    // 4412 type 6; the result is 6 although 4412 stands first in the text, so position in the line
    // does not decide.
    QTest::newRow("two numbers, last row wins")
        << "" << QStringList{"CPU: 4412 (successor of 210)"} << 6 << 512 << 2;
    // The marker is matched with its case, and a known number counts only on a line that has the
    // marker, so this row and the next stay at type 0.
    QTest::newRow("marker in lower case") << "" << QStringList{"cpu: S5PV210"} << 0 << 63 << 0;
    QTest::newRow("number without marker") << "" << QStringList{"Board rev 210"} << 0 << 63 << 0;
}

// One poll does the greeting, the identification and the connection report, so everything can be
// compared as soon as poll() returns.
void TestBoardCommands::identification()
{
    QFETCH(QString, cpuCode);
    QFETCH(QStringList, extraLines);
    QFETCH(int, cpuType);
    QFETCH(int, packetSize);
    QFETCH(int, recognitions);

    SimulatedBoard::Config config = boardConfig(cpuCode);
    config.extraInfoLines = extraLines;
    LinkFixture f(config);
    // Type 3 is the 2440's, and no unrecognised row expects it, so a type that survived the poll
    // would show as 3 where 0 is due.
    f.link->SetCpuType(3);   // a stale type from an earlier board is forgotten
    // Drops whatever setting the type may have recorded, leaving the events of the poll alone.
    f.receiver.events.clear();
    f.link->poll();

    QCOMPARE(f.link->cpuTypeValue(), cpuType);
    QCOMPARE(f.link->packetSizeValue(), packetSize);
    // The CPU is recognised while the lines are still being read, so those signals come before
    // NewDevice, and Connected(1) closes the sequence.
    QStringList expected;
    for (int i = 0; i < recognitions; ++i)
        expected << "CpuRecognized";
    expected << "NewDevice" << "Connected(1)";
    QCOMPARE(f.receiver.events, expected);

    // Greeting, then the identification exactly once.
    const QStringList log = f.board.commandLog();
    // Three SKIPINFO commands precede the first query. Tests that plant a reply in the
    // identification rely on this count.
    QCOMPARE(log.mid(0, 4), (QStringList{"SKIPINFO", "SKIPINFO", "SKIPINFO", "GETHW 0"}));
    QCOMPARE(log.count("GETHW 0"), 1);
    for (const QString &line : extraLines)
        QVERIFY(f.receiver.hwInfos.value(0).contains(line + '\n'));
}

// Reading stops after ten queries or at the first reply that does not carry a line. With 12 extra
// lines the board has 14 to give, yet only GETHW 0 to 9 are sent and 10 lines kept.
void TestBoardCommands::hardwareInformationEndsAtTenLinesOrANonSpaceReply_data()
{
    QTest::addColumn<int>("extraLines");
    QTest::addColumn<int>("replacedQuery");   // GETHW digit answered otherwise, -1 for none
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("queries");
    QTest::addColumn<int>("lines");

    // The simulated board's own lines: a banner and the CPU line.
    QTest::newRow("more lines than queries") << 12 << -1 << QByteArray() << 10 << 10;
    // Two own lines and one extra make three; the fourth query gets the reply that ends the list,
    // so queries exceed lines by one.
    QTest::newRow("list ends with the board") << 1 << -1 << QByteArray() << 4 << 3;
    QTest::newRow("first reply not space-led") << 0 << 0 << QByteArray("o") << 1 << 0;
    // A space with nothing after it ends the list as well and adds no blank line: GETHW 0 gave one
    // line, GETHW 1 gave the space.
    QTest::newRow("single space") << 3 << 1 << QByteArray(" ") << 2 << 1;
    QTest::newRow("empty reply") << 3 << 2 << QByteArray("") << 3 << 2;
    // The reply is cut at the NUL and its leading space removed, leaving "ab". It replaces the
    // banner, so the CPU line follows and the third query ends the list.
    QTest::newRow("text after NUL ignored") << 0 << 0 << QByteArray(" ab\0cd", 6) << 3 << 2;
}

void TestBoardCommands::hardwareInformationEndsAtTenLinesOrANonSpaceReply()
{
    QFETCH(int, extraLines);
    QFETCH(int, replacedQuery);
    QFETCH(QByteArray, reply);
    QFETCH(int, queries);
    QFETCH(int, lines);

    SimulatedBoard::Config config = boardConfig();
    for (int i = 0; i < extraLines; ++i)
        config.extraInfoLines << QStringLiteral("line %1").arg(i);
    LinkFixture f(config);
    // Exchanges count from 1 and the greeting takes three, so GETHW 0 is exchange 4 and a
    // replacedQuery of 2 lands on exchange 6.
    if (replacedQuery >= 0)
        f.board.replyAtExchange(4 + replacedQuery, reply);
    f.link->poll();

    QVERIFY(f.link->IsConnected());
    QStringList asked;
    for (int i = 0; i < queries; ++i)
        asked << QStringLiteral("GETHW %1").arg(i);
    // Comparing the whole rest of the log also proves that no further query followed the one that
    // ended the list.
    QCOMPARE(f.board.commandLog().mid(3), asked);
    QCOMPARE(f.receiver.hwInfos.size(), 1);
    const QString hwInfo = f.receiver.hwInfos.first();
    // Each kept line ends in a newline, the last one too, so counting newlines counts lines.
    QCOMPARE(int(hwInfo.count('\n')), lines);
    QVERIFY(lines == 0 || hwInfo.endsWith('\n'));
    if (reply.startsWith(" ab"))
        QVERIFY(hwInfo.startsWith("ab\n"));
}

// Success needs the reply "o", judged up to a NUL. Any other reply fails the command but leaves
// the board connected.
void TestBoardCommands::controlCommand_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("reply");   // null: the board's own answer
    QTest::addColumn<QString>("sent");       // empty: nothing may be sent
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ok");

    // A null array and an empty one mean different things here: null leaves the board's answer
    // alone, while QByteArray("") makes it answer with nothing.
    const QByteArray own;
    const QString lowOk = "Log(0,Low Format Succeeded)", lowBad = "Log(1,Low Format Failed)";
    const QString lcdOk = "Log(0,Set LCD-Type Succeeded)", lcdBad = "Log(1,Set LCD-Type Failed)";
    const QString addrOk = "Log(0,Set User-Bin's Address Succeeded)";
    const QString addrBad = "Log(1,Set User-Bin's Address Failed)";
    const QString addrFormat = "Log(1,Bad format of User-Bin's Address)";

    QTest::newRow("low format") << "LowFormat" << "" << own << "CRVS lfmt " << lowOk << true;
    // Bytes after the NUL do not count, so this is a plain "o" and succeeds, whereas "ok" in the
    // next row fails.
    QTest::newRow("low format, o then NUL") << "LowFormat" << "" << QByteArray("o\0xy", 4)
                                            << "CRVS lfmt " << lowOk << true;
    QTest::newRow("low format, o and letters") << "LowFormat" << "" << QByteArray("ok")
                                               << "CRVS lfmt " << lowBad << false;
    QTest::newRow("low format, empty reply") << "LowFormat" << "" << QByteArray("")
                                             << "CRVS lfmt " << lowBad << false;
    QTest::newRow("low format, data reply") << "LowFormat" << "" << QByteArray("O")
                                            << "CRVS lfmt " << lowBad << false;
    QTest::newRow("lcd type") << "SendLcdType" << "VGA1024x768" << own << "CRVS lcdt VGA1024x768"
                              << lcdOk << true;
    QTest::newRow("lcd type empty") << "SendLcdType" << "" << own << "CRVS lcdt " << lcdOk << true;
    QTest::newRow("lcd type refused") << "SendLcdType" << "W50" << QByteArray("x")
                                      << "CRVS lcdt W50" << lcdBad << false;
    QTest::newRow("address upper") << "SendAddrOfUserBin" << "C0008000" << own
                                   << "CRVS abin C0008000" << addrOk << true;
    QTest::newRow("address lower") << "SendAddrOfUserBin" << "c0008000" << own
                                   << "CRVS abin c0008000" << addrOk << true;
    // Hex digits of either case are accepted and sent as typed, and six digits do as well as
    // eight.
    QTest::newRow("address mixed") << "SendAddrOfUserBin" << "30aBcD" << own
                                   << "CRVS abin 30aBcD" << addrOk << true;
    QTest::newRow("address refused") << "SendAddrOfUserBin" << "20000000" << QByteArray("x")
                                     << "CRVS abin 20000000" << addrBad << false;
    // A prefix, a space, a line break, a letter past F or an empty text is refused before anything
    // is written, with a message of its own rather than the one for a board's refusal.
    for (const char *bad : {"0x30000000", "3000 0000", "", "30000000\n", "3000G", " 30"})
        QTest::newRow(qPrintable(QStringLiteral("address '%1'").arg(bad)))
            << "SendAddrOfUserBin" << bad << own << "" << addrFormat << false;
}

void TestBoardCommands::controlCommand()
{
    QFETCH(QString, slot);
    QFETCH(QString, argument);
    QFETCH(QByteArray, reply);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    QFETCH(bool, ok);

    LinkFixture f;
    QVERIFY(f.attach());
    if (!reply.isNull())
        f.board.replyAtExchange(f.exchange(1), reply);
    // LowFormat takes no argument, so it is called directly. The others are found by name, and
    // invokeMethod returns false if no slot with that name and a QString parameter exists.
    if (slot == "LowFormat")
        f.link->LowFormat();
    else
        QVERIFY(QMetaObject::invokeMethod(f.link, qPrintable(slot), Q_ARG(QString, argument)));

    // Finished before the slot returned.
    QCOMPARE(f.receiver.events, (QStringList{message, QStringLiteral("Finished(%1)").arg(int(ok))}));
    // An empty column stands for no command at all, not for an empty command, hence the empty
    // list.
    QCOMPARE(f.commands(), sent.isEmpty() ? QStringList() : QStringList{sent});
    QVERIFY(f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
}

// The link is not polled, so it has not found the simulated board: Boot must fail at once and
// write nothing.
void TestBoardCommands::bootWithoutBoardFails()
{
    LinkFixture f;
    f.link->Boot();
    QCOMPARE(f.receiver.events, (QStringList{"Log(1,Boot Failed)", "Finished(0)"}));
    QCOMPARE(f.board.commandLog(), QStringList());
}

void TestBoardCommands::bootReportsSuccessWhenTheBoardLeaves()
{
    SimulatedBoard::Config config = boardConfig();
    // boardConfig() has the board back at once; 200 ms keeps it away long enough to be seen as
    // gone.
    config.resetMs = 200;
    LinkFixture f(config);
    QVERIFY(f.attach());
    f.link->Boot();
    QCOMPARE(f.commands(), QStringList{"CRVS boot "});
    // The read after the boot command fails because the board has left. That is still logged and
    // the link disconnects, but the boot counts as a success.
    QCOMPARE(f.receiver.events, (QStringList{"Log(1,Read USB Error)", "Connected(0)",
                                             "Log(0,Boot Succeeded)", "Finished(1)"}));
    QVERIFY(!f.link->IsConnected());

    // The board comes back from its reset and is greeted afresh.
    QTRY_VERIFY(f.board.isPlugged());
    // attach() clears the events of the boot, so the next comparison holds those of the low format
    // alone.
    QVERIFY(f.attach());
    f.link->LowFormat();
    QCOMPARE(f.receiver.events, (QStringList{"Log(0,Low Format Succeeded)", "Finished(1)"}));
}

// A boot command that reached the board has done its work even when no reply
// comes; one that never reached it has not.
void TestBoardCommands::bootOutcomeFollowsTheWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("events");
    const QStringList failed{"Log(1,Boot Failed)", "Finished(0)"};
    // A board lost during the write produces no log of a USB error here, just the disconnection
    // and the failed boot.
    QTest::newRow("lost on writing") << "lost on writing" << QStringList{"Connected(0)"} + failed;
    QTest::newRow("not taking data") << "not taking data"
        << QStringList{"Log(1,No answer from the board)", "Connected(0)"} + failed;
    QTest::newRow("lost before the reply") << "lost before the reply"
        << QStringList{"Log(1,Read USB Error)", "Connected(0)", "Log(0,Boot Succeeded)", "Finished(1)"};
}

void TestBoardCommands::bootOutcomeFollowsTheWrite()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, events);
    LinkFixture f;
    QVERIFY(f.attach());
    // The faults go in after attach(), whose greeting needs a working board. The boot command is
    // the first exchange after the mark.
    if (fault == "lost on writing")
        f.board.loseDeviceAtExchange(f.exchange(1));
    else if (fault == "not taking data")
        f.board.setTakingData(false);
    else
        f.board.loseDeviceBeforeReply(f.exchange(1));
    f.link->Boot();
    QCOMPARE(f.receiver.events, events);
    QVERIFY(!f.link->IsConnected());
    QVERIFY(!f.link->IsBusy());
}

// In these rows the tags differ from lfmt and fsig only when a 4412, 5250 or 3358 meets Linux
// (fmtu, ufsi) or Windows CE (fmtl, lfsi). Either condition alone keeps the common pair.
void TestBoardCommands::commandVariants_data()
{
    QTest::addColumn<QString>("cpuCode");
    QTest::addColumn<int>("osType");   // -1: never set, the link's own 5
    QTest::addColumn<QString>("formatTag");
    QTest::addColumn<QString>("fileSystemTag");

    QTest::newRow("unrecognised, Linux") << "" << 1 << "lfmt" << "fsig";
    QTest::newRow("210, Linux") << "210" << 1 << "lfmt" << "fsig";
    QTest::newRow("2440, Windows CE") << "2440" << 2 << "lfmt" << "fsig";
    QTest::newRow("2416, Linux") << "2416" << 1 << "lfmt" << "fsig";
    QTest::newRow("4412, Android") << "4412" << 0 << "lfmt" << "fsig";
    QTest::newRow("4412, Linux") << "4412" << 1 << "fmtu" << "ufsi";
    QTest::newRow("4412, Windows CE") << "4412" << 2 << "fmtl" << "lfsi";
    QTest::newRow("4412, user bin") << "4412" << 3 << "lfmt" << "fsig";
    QTest::newRow("5250, Linux") << "5250" << 1 << "fmtu" << "ufsi";
    QTest::newRow("5250, Windows CE") << "5250" << 2 << "fmtl" << "lfsi";
    QTest::newRow("5250, never set") << "5250" << -1 << "lfmt" << "fsig";
    QTest::newRow("3358, Linux") << "3358" << 1 << "fmtu" << "ufsi";
    QTest::newRow("3358, Windows CE") << "3358" << 2 << "fmtl" << "lfsi";
    QTest::newRow("3358, install") << "3358" << 4 << "lfmt" << "fsig";
}

void TestBoardCommands::commandVariants()
{
    QFETCH(QString, cpuCode);
    QFETCH(int, osType);
    QFETCH(QString, formatTag);
    QFETCH(QString, fileSystemTag);

    SimulatedBoard::Config config = boardConfig(cpuCode);
    config.busyPolls = 0;
    LinkFixture f(config);
    QVERIFY(f.attach());
    if (osType >= 0)
        f.link->SetOsType(osType);
    // A link whose type was not set must report 5, which selects the common tags even on a 5250.
    QCOMPARE(f.link->osTypeValue(), osType >= 0 ? osType : 5);

    const QByteArray image = patternBytes(700);
    f.link->LowFormat();
    f.link->SendLinuxFs(f.writeFile("rootfs.img", image));
    QVERIFY(f.waitIdle());
    // LowFormat has finished before the file is sent, so its command comes first. The announcement
    // carries the size in lower-case hex: 700 bytes are 2bc. Later commands are left out of the
    // comparison.
    QCOMPARE(f.commands().mid(0, 2), (QStringList{"CRVS " + formatTag + " ",
                                                  "CRVS " + fileSystemTag + " 2bc"}));
    QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));
    QCOMPARE(f.board.storedFile(fileSystemTag), image);
}

// "x" refuses the ramdisk's announcement, so the first operation fails; a null reply lets it run
// to its end. The kernel sent from the slot must succeed either way.
void TestBoardCommands::linkBookkeepingRunsBeforeViews_data()
{
    QTest::addColumn<QByteArray>("announcementReply");
    QTest::addColumn<bool>("firstOk");
    QTest::newRow("failed transfer") << QByteArray("x") << false;
    QTest::newRow("finished transfer") << QByteArray() << true;
}

// A view may start the next operation from inside USBSendFinished: by then
// the link has cleared its busy flag and released the finished source.
void TestBoardCommands::linkBookkeepingRunsBeforeViews()
{
    QFETCH(QByteArray, announcementReply);
    QFETCH(bool, firstOk);

    SimulatedBoard::Config config = boardConfig();
    config.busyPolls = 0;
    LinkFixture f(config);
    QVERIFY(f.attach());
    const QByteArray kernel = patternBytes(1500, 2);
    const QString kernelPath = f.writeFile("zImage", kernel);
    QList<bool> busyInSlot;
    // The flag is read before the next transfer starts, since SendKernel would set it again.
    f.receiver.onFinished = [&](bool) {
        busyInSlot << f.link->IsBusy();
        // Only the first call starts a transfer; without this test each finished kernel would send
        // another.
        if (busyInSlot.size() == 1)
            f.link->SendKernel(kernelPath);
    };
    if (!announcementReply.isNull())
        f.board.replyAtExchange(f.exchange(1), announcementReply);
    f.link->SendRamdisk(f.writeFile("ramdisk.img", patternBytes(600, 3)));
    // The second finish arrives through the event loop, so the test waits for two calls rather
    // than for an idle link, which it could also see between the operations.
    QTRY_COMPARE(busyInSlot.size(), 2);

    QCOMPARE(busyInSlot, (QList<bool>{false, false}));
    // With a good first transfer both operations record Finished(1), giving 2; with a refused one
    // Finished(0) appears once. The receiver records the event before it calls onFinished, so the
    // order stays right.
    QCOMPARE(f.receiver.count(QStringLiteral("Finished(%1)").arg(int(firstOk))), firstOk ? 2 : 1);
    QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));
    QCOMPARE(f.board.storedFile("kern"), kernel);
}

// No window is needed, but the core application must exist: the waits above run its event loop.
QTEST_GUILESS_MAIN(TestBoardCommands)
#include "tst_boardcommands.moc"
