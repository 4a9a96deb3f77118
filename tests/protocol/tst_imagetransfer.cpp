// Image transfer: announcements, packets, progress, the idle wait, busy
// refusals and sources too large for the announcement.

#include "linkfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTranslator>

#include <sys/stat.h>

namespace {

// Calls a board-link slot by name with a text argument (and FlashIt for the user bin).
void invokeSlot(TUsbDevCommand *link, const QString &slot, const QString &argument)
{
    // The bytes are kept in a named variable because constData() is handed on below and would
    // dangle if it came from a temporary.
    const QByteArray name = slot.toLatin1();
    bool called;
    if (name == "SendUserBin")
        called = QMetaObject::invokeMethod(link, "SendUserBin", Q_ARG(QString, argument), Q_ARG(bool, true));
    else if (name == "LowFormat" || name == "Boot")
        called = QMetaObject::invokeMethod(link, name.constData());
    else
        called = QMetaObject::invokeMethod(link, name.constData(), Q_ARG(QString, argument));
    // invokeMethod returns false when no invokable method matches the name and the argument types,
    // so a misspelt row fails here. QVERIFY2 only returns from this helper; the calling test runs
    // on, although it is already marked as failed.
    QVERIFY2(called, name.constData());
}

// Progress as the views see it: from 0 to the size, rising, in whole packets.
void checkProgress(const QList<int> &positions, int size, int dataPerPacket)
{
    // Two entries are the least a transfer can show, the 0 and the size. The check also returns
    // early on an empty list, for which first() and last() below must not be called.
    QVERIFY(positions.size() >= 2);
    QCOMPARE(positions.first(), 0);
    QCOMPARE(positions.last(), size);
    for (int i = 1; i < positions.size(); ++i) {
        QVERIFY(positions[i] > positions[i - 1]);
        // The last position is exempt because the last packet may be short. With 1000 bytes in
        // packets of 510 the views may see 0, 510, 1000: 510 is a whole packet, and 1000 is
        // allowed only because it comes last.
        QVERIFY(i + 1 == positions.size() || positions[i] % dataPerPacket == 0);
    }
}

// Builds the events expected after the last data packet of a successful transfer: the completion
// log, one log for each poll answered as busy, then success. With busyPolls 0 the list has just
// the first and last entries.
QStringList statusTail(const QString &tag, int busyPolls)
{
    QStringList tail{"Log(0,Send File completed, Waitting...)"};
    for (int i = 0; i < busyPolls; ++i)
        tail << QStringLiteral("Log(0,Writing %1 to flash)").arg(tag);
    tail << "Finished(1)";
    return tail;
}

} // namespace

class TestImageTransfer : public QObject
{
    Q_OBJECT
private slots:
    void fileSlotsAnnounceTheirTag_data();
    void fileSlotsAnnounceTheirTag();
    void packetsFollowTheCpuType_data();
    void packetsFollowTheCpuType();
    void progressComesAtARateTheViewsCanPaint();
    void commandLineIsSentAsText();
    void unreadableSourceIsRefused_data();
    void unreadableSourceIsRefused();
    void boardAskingForMoreThanTheFileHolds();
    void boardCompletingEarlyFailsWithTheCounts_data();
    void boardCompletingEarlyFailsWithTheCounts();
    void fileGrowingWhileSentGoesAsAnnounced_data();
    void fileGrowingWhileSentGoesAsAnnounced();
    void idleWait_data();
    void idleWait();
    void userBinToRunFinishesBeforeTheBoardLeaves();
    void busyRefusalLeavesTheTransferAlone_data();
    void busyRefusalLeavesTheTransferAlone();
    void busyRefusalWhileQuietSaysWhy_data();
    void busyRefusalWhileQuietSaysWhy();
    void largeSources_data();
    void largeSources();
};

void TestImageTransfer::fileSlotsAnnounceTheirTag_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("tag");
    QTest::newRow("hyperload") << "SendHyperload" << "spbt";
    QTest::newRow("kernel") << "SendKernel" << "kern";
    QTest::newRow("ramdisk") << "SendRamdisk" << "rmdk";
    QTest::newRow("file system") << "SendLinuxFs" << "fsig";
    QTest::newRow("user data") << "SendUserDataFs" << "fuig";
    QTest::newRow("CE logo") << "SendCeLogo" << "celg";
    QTest::newRow("CE NK") << "SendCeNk" << "cenk";
    QTest::newRow("user bin to flash") << "SendUserBin" << "ubin";
    QTest::newRow("Linux logo") << "SendLinuxLogo" << "lxlg";
}

void TestImageTransfer::fileSlotsAnnounceTheirTag()
{
    QFETCH(QString, slot);
    QFETCH(QString, tag);

    LinkFixture f;
    QVERIFY(f.attach());
    const QByteArray image = patternBytes(1000);
    invokeSlot(f.link, slot, f.writeFile("image", image));
    QVERIFY(f.link->IsBusy());   // the slot returned before the transfer ended
    QVERIFY(f.waitIdle());

    // The announcement gives the size in hexadecimal, and 1000 is 3e8. The data goes out as 510
    // and 490 bytes. Of the three polls, two are answered as busy and the third as idle, which
    // matches the two busy lines expected from statusTail below.
    QCOMPARE(f.commands(), (QStringList{"CRVS " + tag + " 3e8",
                                        "data " + tag + " 1000 bytes in 2 packets",
                                        "GETINFO", "GETINFO", "GETINFO"}));
    QCOMPARE(f.receiver.events, (QStringList{"Max(1000)"} + statusTail(tag, 2)));
    QCOMPARE(f.board.storedFile(tag), image);
}

void TestImageTransfer::packetsFollowTheCpuType_data()
{
    QTest::addColumn<QString>("cpuCode");
    QTest::addColumn<int>("size");
    // The payload of a full packet, without the one extra byte that each packet carries on the
    // wire.
    QTest::addColumn<int>("dataPerPacket");

    // 1000 bytes in packets of 61 make sixteen full packets (976 bytes) and a last one of 24.
    QTest::newRow("unrecognised, 1000 bytes") << "" << 1000 << 61;
    QTest::newRow("210, 1000 bytes") << "210" << 1000 << 510;
    QTest::newRow("210, one byte") << "210" << 1 << 510;
    // An exact multiple of the packet size: the transfer must end after the second packet, with no
    // empty third one.
    QTest::newRow("6410, two full packets") << "6410" << 1020 << 510;
    // 131073 bytes, so two full packets are followed by one of 5 bytes.
    QTest::newRow("2440, large packets") << "2440" << 2 * 65534 + 5 << 65534;
    QTest::newRow("4412, one full packet") << "4412" << 65534 << 65534;
    QTest::newRow("4412, 200 kB") << "4412" << 200000 << 65534;
    QTest::newRow("3358, 5000 bytes") << "3358" << 5000 << 510;
}

void TestImageTransfer::packetsFollowTheCpuType()
{
    QFETCH(QString, cpuCode);
    QFETCH(int, size);
    QFETCH(int, dataPerPacket);

    SimulatedBoard::Config config = boardConfig(cpuCode);
    // With no busy answers there is exactly one status poll, which keeps the list of write lengths
    // below predictable.
    config.busyPolls = 0;
    LinkFixture f(config);
    QVERIFY(f.attach());
    const QByteArray image = patternBytes(size, size);
    f.link->SendKernel(f.writeFile("zImage", image));
    QVERIFY(f.waitIdle());

    // Builds the length of every write in order. For the 210 with 1000 bytes, "CRVS kern 3e8" is
    // 13 characters and the packets are 511 and 491, each one byte longer than its data, so the
    // list is 13, 511, 491, 7.
    QList<int> writes{int(QStringLiteral("CRVS kern %1").arg(size, 0, 16).size())};
    for (int sent = 0; sent < size; sent += dataPerPacket)
        writes << 1 + qMin(dataPerPacket, size - sent);
    writes << 7;   // GETINFO
    QCOMPARE(f.writeLengths(), writes);
    checkProgress(f.receiver.positions, size, dataPerPacket);
    QCOMPARE(f.receiver.events.first(), QStringLiteral("Max(%1)").arg(size));
    QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));
    QCOMPARE(f.board.storedFile("kern"), image);
}

// Every packet goes out, but the views hear of progress about twenty times a
// second and at the end, rising to the size in whole packets.
void TestImageTransfer::progressComesAtARateTheViewsCanPaint()
{
    SimulatedBoard::Config config = boardConfig();
    config.busyPolls = 0;
    LinkFixture f(config);
    QVERIFY(f.attach());
    f.board.setTransferDelayUs(2000);
    // The size is 7 short of 150 full packets, that is 76493 bytes, so the last packet holds 503
    // and the final position is not a multiple of 510.
    const int packets = 150, size = packets * 510 - 7;
    const QByteArray image = patternBytes(size);
    QElapsedTimer clock;
    clock.start();
    f.link->SendKernel(f.writeFile("zImage", image));
    QVERIFY(f.waitIdle(30000));
    // Read only after the link is idle, so the time covers the whole transfer. Any extra waiting
    // raises the limit on reports below and cannot make a correct run fail.
    const qint64 elapsedMs = clock.elapsed();

    // One announcement, the 150 packets and a single status poll, since busyPolls is 0: 152
    // writes. This shows that holding back progress reports does not hold back packets.
    QCOMPARE(f.writeLengths().size(), 1 + packets + 1);
    QCOMPARE(f.board.storedFile("kern"), image);
    checkProgress(f.receiver.positions, size, 510);
    // 600 ms or more of transfer: reports in between, but far fewer than packets.
    QVERIFY2(f.receiver.positions.size() >= 4, qPrintable(QString::number(f.receiver.positions.size())));
    // One report per 50 ms, plus a margin of three that leaves room for the first and last
    // positions. A transfer of 600 ms may give at most 15 positions, against 150 packets.
    QVERIFY(f.receiver.positions.size() <= 3 + elapsedMs / 50);
}

void TestImageTransfer::commandLineIsSentAsText()
{
    LinkFixture f;
    QVERIFY(f.attach());
    const QString cmdLine = QStringLiteral("root=/dev/mtdblock2 rootfstype=yaffs2 init=/linuxrc "
                                           "console=ttySAC0,115200 lcd=S70 mem=512M quiet loglevel=3 ")
                                .leftJustified(120, 'x');
    // leftJustified pads a short text but does not cut a long one, so this catches a base text
    // that has grown past 120. The expected sizes below depend on it: 120 is 78 in hexadecimal.
    QCOMPARE(cmdLine.size(), 120);
    f.link->SendCmdLine(cmdLine);
    QVERIFY(f.waitIdle());
    QCOMPARE(f.commands().first(), QStringLiteral("CRVS cmdl 78"));
    // Only the first two writes are compared, because status polls follow them. The whole text
    // fits in one packet: 120 characters and the extra byte make 121.
    QCOMPARE(f.writeLengths().mid(0, 2), (QList<int>{12, 121}));
    QCOMPARE(f.board.storedFile("cmdl"), cmdLine.toLatin1());
    QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));

    // From here on only new events and commands are compared, so the successful transfer above
    // does not count.
    f.mark();
    // An empty command line is refused like a file that cannot be opened. The events are compared
    // without waiting, so the refusal must be reported before the slot returns.
    f.link->SendCmdLine(QString());
    QCOMPARE(f.receiver.events, (QStringList{"Log(1,Cannot open file)", "Finished(0)"}));
    QCOMPARE(f.commands(), QStringList());
}

void TestImageTransfer::unreadableSourceIsRefused_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("directory") << "directory";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("device") << "device";
}

void TestImageTransfer::unreadableSourceIsRefused()
{
    QFETCH(QString, which);
    LinkFixture f;
    QVERIFY(f.attach());
    QString path = f.files.filePath("missing.img");
    if (which == "empty")
        path = f.writeFile("empty.img", QByteArray());
    else if (which == "directory")
        path = f.files.path();
    else if (which == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path = f.files.filePath("pipe")).constData(), 0600), 0);
    else if (which == "device")
        path = QStringLiteral("/dev/zero");
    // A pipe nobody writes would hold the link at its open for ever.
    f.link->SendKernel(path);
    QCOMPARE(f.receiver.events, (QStringList{"Log(1,Cannot open file)", "Finished(0)"}));
    QCOMPARE(f.commands(), QStringList());
    QVERIFY(!f.link->IsBusy());
}

void TestImageTransfer::boardAskingForMoreThanTheFileHolds()
{
    LinkFixture f;
    QVERIFY(f.attach());
    // Exchange 1 is the announcement, 2 the first 510 bytes and 3 the remaining 490. The reply "O"
    // asks for another packet when the file has nothing left, which must end in a read error and
    // not in success.
    f.board.replyAtExchange(f.exchange(3), "O");   // the last of two packets
    f.link->SendKernel(f.writeFile("zImage", patternBytes(1000)));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.receiver.events, (QStringList{"Max(1000)", "Log(1,Read file error)", "Finished(0)"}));
    // The transfer fails, yet progress still reaches 1000, because all the data had gone out
    // before the board asked for more.
    checkProgress(f.receiver.positions, 1000, 510);
}

// A board that calls the data complete before the end of the file holds
// part of it: the transfer fails, saying how much went, once the board is
// idle again; the views still see where it ended.
void TestImageTransfer::boardCompletingEarlyFailsWithTheCounts_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lastPacket"); // answered "o"
    QTest::newRow("first of six packets") << 3000 << 1;
    QTest::newRow("fourth of six packets") << 3000 << 4;
    QTest::newRow("292 of 603 packets") << 603 * 510 - 77 << 292;
}

void TestImageTransfer::boardCompletingEarlyFailsWithTheCounts()
{
    QFETCH(int, size);
    QFETCH(int, lastPacket);
    LinkFixture f;
    QVERIFY(f.attach());
    QByteArray hashed;
    connect(f.link, &TUsbDevCommand::sentBytesHashed, &f.receiver,
            [&hashed](const QByteArray &sum) { hashed = sum; });
    f.board.replyAtExchange(f.exchange(1 + lastPacket), "o");
    f.link->SendKernel(f.writeFile("zImage", patternBytes(size)));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.receiver.events,
             (QStringList{QStringLiteral("Max(%1)").arg(size),
                          QStringLiteral("Log(1,The board called the file complete after %1 of %2 bytes)")
                              .arg(lastPacket * 510)
                              .arg(size),
                          "Finished(0)"}));
    QCOMPARE(f.receiver.positions.first(), 0);
    QCOMPARE(f.receiver.positions.last(), lastPacket * 510);
    QVERIFY(hashed.isEmpty());
    QCOMPARE(f.commands().filter("GETINFO").size(), 1); // the board was left idle
    QVERIFY(!f.link->IsBusy());
}

// The size announced is the size sent: bytes added to the file meanwhile
// are neither sent nor hashed, even when the board asks for more.
void TestImageTransfer::fileGrowingWhileSentGoesAsAnnounced_data()
{
    QTest::addColumn<bool>("boardAsksForMore");
    QTest::newRow("board ends at the announced size") << false;
    QTest::newRow("board asks for more") << true;
}

void TestImageTransfer::fileGrowingWhileSentGoesAsAnnounced()
{
    QFETCH(bool, boardAsksForMore);
    SimulatedBoard::Config config = boardConfig();
    config.busyPolls = 0;
    LinkFixture f(config);
    QVERIFY(f.attach());
    const QByteArray image = patternBytes(3000);
    const QString path = f.writeFile("rootfs.img", image);
    QByteArray hashed;
    connect(f.link, &TUsbDevCommand::sentBytesHashed, &f.receiver,
            [&hashed](const QByteArray &sum) { hashed = sum; });
    // Once announced, the file grows by two packets' worth.
    connect(f.link, &TUsbDevCommand::SendMaxSize, &f.receiver, [&path] {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(patternBytes(1020, 9));
    });
    if (boardAsksForMore)
        f.board.replyAtExchange(f.exchange(1 + 6), "O");
    f.link->SendLinuxFs(path);
    QVERIFY(f.waitIdle());

    const QList<int> writes = f.writeLengths();
    QCOMPARE(writes.mid(1, 6), (QList<int>{511, 511, 511, 511, 511, 1 + 3000 - 5 * 510}));
    QVERIFY(!writes.mid(7).contains(511));
    QCOMPARE(f.board.storedFile("fsig"), image);
    if (boardAsksForMore) {
        QCOMPARE(f.receiver.events.mid(1), (QStringList{"Log(1,Read file error)", "Finished(0)"}));
        QVERIFY(hashed.isEmpty());
    } else {
        QCOMPARE(f.receiver.events.last(), QStringLiteral("Finished(1)"));
        QCOMPARE(hashed, QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    }
}

void TestImageTransfer::idleWait_data()
{
    // Each row lists the board's answers to successive status polls. A valid answer is a digit, a
    // blank and optional text: 1 ends the wait with success, 0 leads to another poll, and the text
    // is logged if there is any.
    QTest::addColumn<QList<QByteArray>>("statusReplies");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("polls");

    const QString bad = "Log(1,Waitting idle bad response format)";
    using Replies = QList<QByteArray>;
    QTest::newRow("idle, no text") << Replies{"1 "} << QStringList{"Finished(1)"} << 1;
    QTest::newRow("idle with text") << Replies{"1 Kernel written"}
                                    << QStringList{"Log(0,Kernel written)", "Finished(1)"} << 1;
    // The length is passed because the constructor would otherwise stop at the NUL. The 11 bytes
    // are "1 done", the NUL and "junk", and only the part before the NUL may be logged.
    QTest::newRow("text ends at NUL") << Replies{QByteArray("1 done\0junk", 11)}
                                      << QStringList{"Log(0,done)", "Finished(1)"} << 1;
    // Four answers but two logs: "0 " has no text, so it causes another poll without a line in the
    // log, and the closing "1 " logs nothing either.
    QTest::newRow("busy, then idle")
        << Replies{"0 Erasing", "0 ", "0 Writing", "1 "}
        << QStringList{"Log(0,Erasing)", "Log(0,Writing)", "Finished(1)"} << 4;
    // In these four rows the first answer breaks the format by its digit, by being shorter than
    // two bytes or by lacking the blank. One poll is expected for each, so a bad answer is not
    // asked for again.
    QTest::newRow("another digit") << Replies{"2 x"} << QStringList{bad, "Finished(0)"} << 1;
    QTest::newRow("one byte") << Replies{"1"} << QStringList{bad, "Finished(0)"} << 1;
    QTest::newRow("empty") << Replies{""} << QStringList{bad, "Finished(0)"} << 1;
    QTest::newRow("no blank") << Replies{"1x"} << QStringList{bad, "Finished(0)"} << 1;
    // A bad answer fails the wait even after a valid busy one, whose text has already been logged.
    QTest::newRow("busy, then bad") << Replies{"0 wait", "o"}
                                    << QStringList{"Log(0,wait)", bad, "Finished(0)"} << 2;
}

void TestImageTransfer::idleWait()
{
    QFETCH(QList<QByteArray>, statusReplies);
    QFETCH(QStringList, events);
    QFETCH(int, polls);

    LinkFixture f;
    QVERIFY(f.attach());
    // Announcement, one packet, then the status polls.
    for (int i = 0; i < statusReplies.size(); ++i)
        f.board.replyAtExchange(f.exchange(3 + i), statusReplies[i]);
    // 300 bytes fit in a single packet, which is why the scripted status replies can start at
    // exchange 3.
    f.link->SendLinuxLogo(f.writeFile("logo.bmp", patternBytes(300)));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.receiver.events,
             (QStringList{"Max(300)", "Log(0,Send File completed, Waitting...)"} + events));
    // The count shows that polling stops at the first idle or malformed answer.
    QCOMPARE(f.commands().count("GETINFO"), polls);
    // A malformed status answer fails the operation but must not drop the connection.
    QVERIFY(f.link->IsConnected());
}

void TestImageTransfer::userBinToRunFinishesBeforeTheBoardLeaves()
{
    SimulatedBoard::Config config = boardConfig();
    config.resetMs = 100;
    LinkFixture f(config);
    QVERIFY(f.attach());
    const QByteArray program = patternBytes(2000);
    // Passing false sends the program to be run, announced as rbin; with true the same slot
    // announces ubin, as the tag test above shows. 2000 bytes are 7d0.
    f.link->SendUserBin(f.writeFile("led.bin", program), false);
    QVERIFY(f.waitIdle());
    QCOMPARE(f.commands().first(), QStringLiteral("CRVS rbin 7d0"));
    // Success first; the status poll then finds the board gone, silently.
    QCOMPARE(f.receiver.events, (QStringList{"Max(2000)", "Log(0,Send File completed, Waitting...)",
                                             "Finished(1)", "Connected(0)", "Finished(0)"}));
    QCOMPARE(f.board.storedFile("rbin"), program);

    // An operation the user starts while the board is away says why it fails.
    f.mark();
    // Unlike the lost status poll, this call must log both the missing connection and the
    // operation that failed.
    f.link->SendAddrOfUserBin("20000000");
    QCOMPARE(f.receiver.events, (QStringList{"Log(1,USB Cable not Connected or else error)",
                                             "Log(1,Set User-Bin's Address Failed)", "Finished(0)"}));

    // The next connection speaks again.
    QTRY_VERIFY(f.board.isPlugged());
    // The board coming back is not enough: the link has noted the loss with Connected(0) and has
    // to be attached again before a command can succeed.
    QVERIFY(f.attach());
    f.link->SendLcdType("S70");
    QCOMPARE(f.receiver.events, (QStringList{"Log(0,Set LCD-Type Succeeded)", "Finished(1)"}));
}

void TestImageTransfer::busyRefusalLeavesTheTransferAlone_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("duringIdleWait");
    QTest::addColumn<bool>("runBin");

    const struct {
        const char *slot;
        const char *message;
    } cases[] = {
        {"LowFormat", "Low Format error: Device busy"},
        {"SendLcdType", "Set LCD type error: Device busy"},
        {"SendAddrOfUserBin", "Device busy now"},
        {"Boot", "Boot error: Device busy"},
        {"SendKernel", "Device busy now"},
        {"SendCmdLine", "Device busy now"},
        {"SendUserBin", "Device busy now"},
    };
    for (const auto &s : cases) {
        // Each slot is tried in both phases, so the seven cases give fourteen rows; the two user
        // bin rows below are added to them.
        for (bool idle : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 during %2").arg(s.slot, idle ? "idle wait" : "transfer")))
                << s.slot << s.message << idle << false;
        }
    }
    // A refused slot must not change what the running transfer does at its end.
    QTest::newRow("LowFormat during a user bin run") << "LowFormat" << "Low Format error: Device busy" << false << true;
    QTest::newRow("SendKernel during a user bin run") << "SendKernel" << "Device busy now" << false << true;
}

void TestImageTransfer::busyRefusalLeavesTheTransferAlone()
{
    QFETCH(QString, slot);
    QFETCH(QString, message);
    QFETCH(bool, duringIdleWait);
    QFETCH(bool, runBin);

    SimulatedBoard::Config config = boardConfig();
    // One busy answer produces the "Writing" log that sets off the refusal in the idle wait rows.
    // With none, those rows would never call the slot.
    config.busyPolls = 1;
    config.resetMs = 50;
    LinkFixture f(config);
    QVERIFY(f.attach());
    const QByteArray image = patternBytes(3000);
    const QString other = f.writeFile("other", patternBytes(100, 9));
    bool refused = false;
    // Calls the slot once while the transfer is under way. The new events are cut out by position
    // and compared at once, so the refusal must be complete when the slot returns.
    auto refuseOnce = [&] {
        if (refused)
            return;
        refused = true;
        const int before = f.receiver.events.size();
        // SendAddrOfUserBin gets an address as its text. The other slots get the path of a
        // readable file, so that being busy is the reason for the refusal and not a bad source.
        invokeSlot(f.link, slot, slot == "SendAddrOfUserBin" ? QStringLiteral("C0008000") : other);
        QCOMPARE(f.receiver.events.mid(before),
                 (QStringList{"Log(1," + message + ")", "Finished(0)"}));
        // The Finished(0) just received belongs to the refused operation. The transfer itself must
        // still be running.
        QVERIFY(f.link->IsBusy());
    };
    if (duringIdleWait)
        f.receiver.onLog = [&](const QString &msg) { if (msg.startsWith("Writing")) refuseOnce(); };

    if (runBin)
        f.link->SendUserBin(f.writeFile("app.bin", image), false);
    else
        f.link->SendKernel(f.writeFile("zImage", image));
    // The timer fires once waitIdle runs the event loop, so this relies on the transfer returning
    // to the loop between packets.
    if (!duringIdleWait)
        QTimer::singleShot(0, [&] { refuseOnce(); });   // between two of the six packets
    QVERIFY(f.waitIdle());
    // Without this check, a row whose hook or timer never fired would pass without testing a
    // refusal.
    QVERIFY(refused);

    const QString tag = runBin ? "rbin" : "kern";
    QCOMPARE(f.board.storedFile(tag), image);
    // 3000 is bb8. A single announcement in the log shows that the refused slot sent none of its
    // own.
    QCOMPARE(f.commands().filter("CRVS"), QStringList{"CRVS " + tag + " bb8"});
    QStringList events = f.receiver.events;
    events.removeAll("Log(1," + message + ")");
    // removeOne takes out the first Finished(0), which is the one from the refusal. A user bin run
    // ends with a Finished(0) of its own, and that one has to stay in the list for the comparison
    // below.
    events.removeOne("Finished(0)");
    if (runBin)
        QCOMPARE(events, (QStringList{"Max(3000)", "Log(0,Send File completed, Waitting...)",
                                      "Finished(1)", "Connected(0)", "Finished(0)"}));
    else
        QCOMPARE(events, (QStringList{"Max(3000)"} + statusTail("kern", 1)));
}

// After a user bin sent to be run the link is quiet while the board leaves,
// yet an operation it refuses then must still say why.
void TestImageTransfer::busyRefusalWhileQuietSaysWhy_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("message");
    // The same text is expected for each slot here, in place of the per-slot messages of the
    // previous test.
    const QString english = "Device busy: the board is still starting the user bin it was sent";
    QTest::newRow("Boot") << "Boot" << false << english;
    QTest::newRow("LowFormat") << "LowFormat" << false << english;
    QTest::newRow("SendKernel") << "SendKernel" << false << english;
    QTest::newRow("SendKernel, Chinese interface") << "SendKernel" << true
                                                   << QString::fromUtf8("设备忙：开发板仍在启动刚收到的用户程序");
}

void TestImageTransfer::busyRefusalWhileQuietSaysWhy()
{
    QFETCH(QString, slot);
    QFETCH(bool, chinese);
    QFETCH(QString, message);

    QTranslator translator;
    if (chinese) {
        QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    LinkFixture f;
    QVERIFY(f.attach());
    QStringList refusal;
    // The hook acts on the transfer's Finished(1), when success has been reported but the link is
    // still busy polling the departing board. The refused slot emits Finished(0) from inside this
    // call and so enters the hook again; the test on ok ends that inner call.
    f.receiver.onFinished = [&](bool ok) {
        if (!ok || !refusal.isEmpty() || !f.link->IsBusy())
            return;
        const int before = f.receiver.events.size();
        invokeSlot(f.link, slot, f.writeFile("other", patternBytes(100, 9)));
        refusal = f.receiver.events.mid(before);
    };
    f.link->SendUserBin(f.writeFile("app.bin", patternBytes(3000)), false);
    QVERIFY(f.waitIdle());
    // Removed before the comparisons, since a failing one returns from the test at once. In the
    // rows without a translation this does nothing.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(refusal, (QStringList{"Log(1," + message + ")", "Finished(0)"}));
    QCOMPARE(f.commands().filter("CRVS"), QStringList{"CRVS rbin bb8"});
}

void TestImageTransfer::largeSources_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("announced");   // empty: refused before anything is sent
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("firstPosition");

    // Held in 64 bits so that products such as 2 * GiB do not overflow int.
    const qint64 GiB = qint64(1) << 30;
    // INT_MAX is the largest size the views can count byte for byte, so the first position is a
    // whole packet of 65534.
    QTest::newRow("just under 2 GiB") << qint64(INT_MAX) << "7fffffff" << INT_MAX << 65534;
    // From here on the size no longer fits in int, and both the maximum and the positions are
    // halved: 2 GiB is shown as 1 GiB, and the first packet as 32767. The announcement still
    // carries the full size.
    QTest::newRow("2 GiB") << 2 * GiB << "80000000" << int(GiB) << 32767;
    QTest::newRow("3 GiB") << 3 * GiB << "c0000000" << int(3 * GiB / 2) << 32767;
    // Half of 4 GiB - 1, rounded down, is exactly INT_MAX, so halving is enough for every size
    // that 32 bits can announce.
    QTest::newRow("largest announceable") << 4 * GiB - 1 << "ffffffff" << INT_MAX << 32767;
    QTest::newRow("4 GiB") << 4 * GiB << "" << 0 << 0;
    QTest::newRow("past 4 GiB") << 5 * GiB + 3 << "" << 0 << 0;
}

// Sparse sources: the announcement carries 32 bits and the views count in int.
void TestImageTransfer::largeSources()
{
    QFETCH(qint64, size);
    QFETCH(QString, announced);
    QFETCH(int, maxSize);
    QFETCH(int, firstPosition);

    LinkFixture f(boardConfig("4412"));
    QVERIFY(f.attach());
    QFile sparse(f.files.filePath("huge.img"));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    if (!sparse.resize(size))
        QSKIP("no room for a sparse file of this size here");
    sparse.close();

    // Stop at the second packet; sending gigabytes is the bench's job. A slow
    // board lets a progress report fall due at the first, which it takes.
    f.board.replyAtExchange(f.exchange(3), "x");
    f.board.setTransferDelayUs(30000);
    f.link->SendRamdisk(sparse.fileName());
    QVERIFY(f.waitIdle());
    if (announced.isEmpty()) {
        QCOMPARE(f.receiver.events, (QStringList{"Log(1,File too large for the board (4 GiB or more))",
                                                 "Finished(0)"}));
        QCOMPARE(f.commands(), QStringList());
        return;
    }
    QCOMPARE(f.commands().first(), "CRVS rmdk " + announced);
    QCOMPARE(f.receiver.events, (QStringList{QStringLiteral("Max(%1)").arg(maxSize),
                                             "Log(1,Data not accepted by the board)", "Finished(0)"}));
    QCOMPARE(f.receiver.positions, (QList<int>{0, firstPosition}));
}

QTEST_GUILESS_MAIN(TestImageTransfer)
#include "tst_imagetransfer.moc"
