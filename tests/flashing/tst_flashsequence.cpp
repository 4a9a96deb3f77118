// The flashing sequence without any widget: each view kind's run against the
// simulated board, a board lost or refusing at each stage, and the refusal
// of a run the board cannot take.

#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/flashsequence.h"
#include "sim/simulatedboard.h"
#include "tests/support/boardlog.h"
#include "tests/support/patternbytes.h"
#include "tests/support/polledlink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {
// One progress signal as it arrived. The signal does not carry a step number, so the fixture fills
// in `step` from the last step that started.
struct Progress {
    int step;
    qint64 sent;
    qint64 total;
    qint64 rate;
    // Is -1 while there is no rate to work from, as in the first report of a transfer, and 0 once
    // nothing is left.
    int secondsLeft;
};

// A step list written as "name=arg" lines; an argument "@<size>" stands for a
// file of that many bytes, written for the run.
using StepPlan = QStringList;

// Stacks a simulated board, a link, its front and the sequence, and records every signal the
// sequence emits so a test can compare whole histories afterwards. Each layer holds a raw pointer
// to the one below, which fixes the order of building and teardown.
struct SequenceFixture {
    explicit SequenceFixture(const QString &cpuCode) : board(config(cpuCode))
    {
        // The board becomes the USB backend before the link is made, and the destructor undoes
        // this in reverse, so the link exists only while the simulated board is installed.
        setUsbBackend(&board);
        link = std::make_unique<PolledLink>();
        front = std::make_unique<BoardLink>(link.get());
        sequence = std::make_unique<FlashSequence>(front.get());
        QObject::connect(sequence.get(), &FlashSequence::stepStarted, sequence.get(),
                         [this](int number, int total, const QString &name, const QString &text) {
                             started << QStringLiteral("%1/%2 %3").arg(number).arg(total).arg(name);
                             texts << text;
                             // Progress reports are filed under this number, so it has to change
                             // as soon as a step starts. Numbers count from 1.
                             current = number;
                         });
        QObject::connect(sequence.get(), &FlashSequence::progress, sequence.get(),
                         [this](qint64 sent, qint64 total, qint64 rate, int left) {
                             progress.append({current, sent, total, rate, left});
                         });
        QObject::connect(sequence.get(), &FlashSequence::logLine, sequence.get(),
                         [this](const QString &text, FlashSequence::LogKind kind) {
                             logs.append({text, kind});
                         });
        QObject::connect(sequence.get(), &FlashSequence::finished, sequence.get(),
                         [this](bool ok, const QString &why) {
                             // Results are appended, not overwritten: comparing with a list of one
                             // value also proves that the run finished exactly once.
                             results << ok;
                             reason = why;
                         });
    }
    // Takes the layers down from the top, so that none outlives what it points to. The backend is
    // cleared last but still before `board` goes, because members are destroyed after this body;
    // otherwise the global backend would point to a dead object.
    ~SequenceFixture()
    {
        sequence.reset();
        front.reset();
        link.reset();
        setUsbBackend(nullptr);
    }
    // The connected lambdas hold `this` and the backend holds the address of `board`, so a copy
    // would leave both pointing at the first fixture.
    SequenceFixture(const SequenceFixture &) = delete;
    SequenceFixture &operator=(const SequenceFixture &) = delete;

    // Static because it is called to initialise `board`, when the later members do not exist yet.
    static SimulatedBoard::Config config(const QString &cpuCode)
    {
        SimulatedBoard::Config c;
        c.cpuCode = cpuCode;
        c.resetMs = 0;
        c.busyPolls = 1;
        return c;
    }

    // A single poll has to be enough to find the board. Tests call this before starting a run, so
    // the exchanges of connecting are already behind them.
    bool attach()
    {
        link->poll();
        return front->IsConnected();
    }

    // The steps of `plan`, with its files written; `sent` gets what each
    // transfer must store, in order.
    QList<FlashStep> steps(const StepPlan &plan)
    {
        QList<FlashStep> list;
        for (const QString &line : plan) {
            // Splits at the first "=" only, since command lines contain more of them: "Kernel
            // CommandLine: =root=/dev/mtdblock4 ..." gives the name "Kernel CommandLine: ", with
            // its colon and blank, and the argument "root=/dev/mtdblock4 ...".
            const qsizetype at = line.indexOf(QLatin1Char('='));
            FlashStep step{line.left(at), line.mid(at + 1)};
            if (step.arg.startsWith(QLatin1Char('@'))) {
                // The list does not hold this step yet, so its size is the step's index. For
                // "Linux Kernel: =@5000", third in the Linux plan, this makes 5000 bytes with 3 as
                // the second argument and names the file image2.bin. The size must be read before
                // the argument is replaced by the path.
                const QByteArray data = patternBytes(step.arg.mid(1).toInt(), int(list.size()) + 1);
                step.arg = files.filePath(QStringLiteral("image%1.bin").arg(list.size()));
                // Closed at the end of this block, which flushes the buffered bytes before the
                // sequence opens the file by its path.
                QFile file(step.arg);
                if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                    qFatal("cannot write %s", qPrintable(step.arg));
                sent << data;
                sizes << data.size();
            } else if (step.name.contains(QLatin1String("CommandLine"))) {
                // A command line travels as a transfer too: its text in Latin-1, one byte per
                // character and no terminator, so the string's length is also the size expected in
                // progress reports.
                sent << step.arg.toLatin1();
                sizes << step.arg.size();
            } else {
                // Keeps `sizes` in line with the steps, while `sent` skips such steps and so lines
                // up with the announced tags. Both lists grow with each call, so plan the steps
                // once per fixture.
                sizes << 0;
            }
            list << step;
        }
        return list;
    }

    // Starts the run and keeps the event loop turning until it is over. False means only that 20
    // seconds passed; a failed or refused run also returns true, and its outcome is in `results`.
    bool run(const QList<FlashStep> &list, int kind, int mode)
    {
        // Leaves the commands of connecting out of what operations() returns.
        commandMark = int(board.commandLog().size());
        sequence->start(list, kind, mode);
        // A result alone is not enough: the link must be idle too, so that the board is no longer
        // being written to when the test reads it.
        return QTest::qWaitFor([this] { return !results.isEmpty() && !link->IsBusy(); }, 20000);
    }

    // The board's operations ("CRVS ..." lines) since the mark.
    QStringList operations() const { return boardOperations(board.commandLog().mid(commandMark)); }
    // The tags of the files announced since the mark.
    QStringList announcedTags() const { return ::announcedTags(operations()); }
    QList<FlashSequence::LogKind> logKinds() const
    {
        QList<FlashSequence::LogKind> kinds;
        for (const auto &line : logs)
            kinds << line.second;
        return kinds;
    }

    QTemporaryDir files;
    SimulatedBoard board;
    std::unique_ptr<PolledLink> link;
    std::unique_ptr<BoardLink> front;
    std::unique_ptr<FlashSequence> sequence;
    // Entry i belongs to the i-th announced tag, not to the i-th step.
    QList<QByteArray> sent;
    QList<qint64> sizes;   // of each step's transfer, 0 without one
    QStringList started;
    QStringList texts;
    QList<Progress> progress;
    QList<QPair<QString, FlashSequence::LogKind>> logs;
    QList<bool> results;
    QString reason;
    int current = 0;
    int commandMark = 0;
};

void writeSumFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray sumOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Shared by the complete run and the interrupted ones. The latter count its transfers: the first
// step has none, so transfer n belongs to step n + 1. Inserting or moving a step shifts their
// expected numbers.
const StepPlan linuxOn210 = {"LowFormat=yes", "Linux BootLoader: =@3000", "Linux Kernel: =@5000",
                             "Kernel CommandLine: =root=/dev/mtdblock4 console=ttySAC0,115200",
                             "Linux RootFs: =@9000"};
}

Q_DECLARE_METATYPE(StepPlan)

class TestFlashSequence : public QObject
{
    Q_OBJECT

private slots:
    // Each step of a plan shows up either in `commands` or in `tags`, so the two lists together
    // are as long as the plan: the Android row has 2 + 6 for its 8 steps.
    void runsEachViewKind_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<StepPlan>("plan");
        QTest::addColumn<QStringList>("commands");   // operations without a file, in order
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("osType");

        // Two of these files are longer than 65535 bytes, so a size cut to 16 bits would show in
        // the stored file and in the progress totals.
        QTest::newRow("android on 4412")
            << "4412" << int(AndroidView) << int(FlashMode)
            << StepPlan{"LowFormat=yes", "SetLCDMode=HDMI720P60", "Android BootLoader: =@3000",
                        "Android Kernel: =@70000",
                        "Kernel CommandLine: =console=ttySAC2,115200 androidboot.console=ttySAC2",
                        "Android Ramdisk: =@2000", "Android RootFs/System Image: =@140000",
                        "Android Userdata Image: =@1000"}
            << QStringList{"CRVS lfmt ", "CRVS lcdt HDMI720P60"}
            << QStringList{"spbt", "kern", "cmdl", "rmdk", "fsig", "fuig"} << 0;
        QTest::newRow("linux on 210")
            << "210" << int(LinuxView) << int(FlashMode) << linuxOn210
            << QStringList{"CRVS lfmt "} << QStringList{"spbt", "kern", "cmdl", "fsig"} << 2;
        QTest::newRow("windows ce on 210")
            << "210" << int(WinCEView) << int(FlashMode)
            << StepPlan{"SetLCDMode=HDMI1080P60", "WinCE6 BootLoader: =@1200", "WinCE6 BootLogo: =@800",
                        "WinCE6 InstallImage: =@11000"}
            << QStringList{"CRVS lcdt HDMI1080P60"} << QStringList{"spbt", "celg", "cenk"} << 3;
        // The root file system goes out under "lfsi" here, where the Linux run uses "fsig", while
        // both leave the same OS type. With no format or display step, no command without a file
        // is expected.
        QTest::newRow("ubuntu on 5250")
            << "5250" << int(UbuntuView) << int(FlashMode)
            << StepPlan{"Ubuntu BootLoader: =@3000", "Ubuntu Kernel: =@4000",
                        "Ubuntu CommandLine: =console=ttySAC0 root=/dev/mmcblk0p2 rootwait skipcali=y",
                        "Ubuntu RootFs: =@6000"}
            << QStringList() << QStringList{"spbt", "kern", "cmdl", "lfsi"} << 2;
        // The "0x" belongs to the step's name, so the address reaches the board as bare digits.
        // The image is tagged "rbin" when it is run from memory and "ubin" in the install row
        // below.
        QTest::newRow("user bin run on 210")
            << "210" << int(UserBinRunView) << int(DownloadAndRunMode)
            << StepPlan{"RAM Address (Download/Loading): 0x=20008000", "No OS Image: =@2500"}
            << QStringList{"CRVS abin 20008000"} << QStringList{"rbin"} << 4;
        QTest::newRow("user bin install on 6410")
            << "6410" << int(UserBinInstallView) << int(FlashMode)
            << StepPlan{"LowFormat=yes", "RAM Address (Download/Loading): 0x=50000000",
                        "Hyperload: =@1300", "No OS Image: =@2100"}
            << QStringList{"CRVS lfmt ", "CRVS abin 50000000"} << QStringList{"spbt", "ubin"} << 4;
    }
    void runsEachViewKind()
    {
        QFETCH(QString, cpu);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(StepPlan, plan);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, tags);
        QFETCH(int, osType);

        SequenceFixture f(cpu);
        QVERIFY(f.attach());
        const QList<FlashStep> steps = f.steps(plan);
        QVERIFY(f.run(steps, kind, mode));
        QCOMPARE(f.results, QList<bool>{true});
        QCOMPARE(f.sequence->failure(), FlashSequence::NoFailure);
        QCOMPARE(f.link->osTypeValue(), osType);

        QStringList expectedStarts;
        for (int i = 0; i < steps.size(); ++i)
            expectedStarts << QStringLiteral("%1/%2 %3").arg(i + 1).arg(steps.size()).arg(steps.at(i).name);
        QCOMPARE(f.started, expectedStarts);
        // actionMessage() takes an index from 0, while the step numbers in `started` count from 1.
        QCOMPARE(f.texts.constLast(), actionMessage(steps, int(steps.size()) - 1, mode));

        QStringList fileless;
        // Picks out the commands that announce no file. The low format has no argument and so ends
        // in a blank; the other two are known by name. A new command of this sort must be added
        // here or it will be missed.
        for (const QString &op : f.operations()) {
            if (op.endsWith(QLatin1Char(' ')) || op.startsWith(QLatin1String("CRVS lcdt"))
                || op.startsWith(QLatin1String("CRVS abin")))
                fileless << op;
        }
        QCOMPARE(fileless, commands);
        QCOMPARE(f.announcedTags(), tags);
        for (int i = 0; i < tags.size(); ++i)
            QCOMPARE(f.board.storedFile(tags.at(i)), f.sent.at(i));

        // Each transfer ends at its whole size, in bytes, never past it.
        for (int step = 1; step <= steps.size(); ++step) {
            QList<Progress> reports;
            for (const Progress &p : f.progress) {
                if (p.step == step)
                    reports << p;
            }
            // A step without a transfer must report no progress at all, and one with a transfer
            // must report at least once.
            const qint64 size = f.sizes.at(step - 1);
            QCOMPARE(reports.isEmpty(), size == 0);
            for (const Progress &p : reports)
                QVERIFY2(p.sent <= p.total && p.total == size, qPrintable(QStringLiteral("step %1: %2 of %3, size %4").arg(step).arg(p.sent).arg(p.total).arg(size)));
            if (!reports.isEmpty()) {
                QCOMPARE(reports.constLast().sent, size);
                // A transfer too short to yield a rate may end at -1 instead of 0.
                QVERIFY(reports.constLast().secondsLeft <= 0);
            }
        }

        // The board's messages are information; the run ends with one success.
        const QList<FlashSequence::LogKind> kinds = f.logKinds();
        QVERIFY(!kinds.contains(FlashSequence::Error));
        QCOMPARE(kinds.count(FlashSequence::Success), 1);
        QCOMPARE(kinds.constLast(), FlashSequence::Success);
        QCOMPARE(f.logs.constLast().first, QStringLiteral("All operations was completed successfully."));
        // At least one message for each file or command line sent. Log lines must also be plain
        // text, hence the check for "<" below.
        QVERIFY(kinds.count(FlashSequence::Info) >= tags.size());
        for (const auto &line : f.logs)
            QVERIFY2(!line.first.contains(QLatin1Char('<')), qPrintable(line.first));
    }

    // The board goes away, or answers "x", at one stage of a Linux run.
    void interruptedAtEachStage_data()
    {
        // The fault is placed relative to a transfer: the SendMaxSize signal comes before the
        // announcement, so exchange 1 after it is the announcement and the following ones carry
        // data.
        QTest::addColumn<int>("maxSizes");    // transfers announced before the fault; -1: at once
        QTest::addColumn<int>("exchange");    // the fault's exchange after that point
        QTest::addColumn<QString>("fault");   // lost, lostBeforeReply, refused
        QTest::addColumn<int>("lastStep");
        QTest::addColumn<int>("failure");

        QTest::newRow("lost at the low format") << -1 << 1 << "lost" << 1 << int(FlashSequence::BoardLost);
        QTest::newRow("lost at the first announcement") << 1 << 1 << "lost" << 2 << int(FlashSequence::BoardLost);
        QTest::newRow("lost at a data packet") << 2 << 2 << "lost" << 3 << int(FlashSequence::BoardLost);
        // The second transfer is the kernel, step 3. Exchange 1 is its announcement and 2 its
        // first packet, so the board takes exchange 3 and vanishes without answering.
        QTest::newRow("lost before a data packet's reply")
            << 2 << 3 << "lostBeforeReply" << 3 << int(FlashSequence::BoardLost);
        QTest::newRow("lost at the command line") << 3 << 1 << "lost" << 4 << int(FlashSequence::BoardLost);
        QTest::newRow("lost at the last file's packet") << 4 << 4 << "lost" << 5 << int(FlashSequence::BoardLost);
        QTest::newRow("kernel announcement refused")
            << 2 << 1 << "refused" << 3 << int(FlashSequence::StepFailed);
        QTest::newRow("low format refused") << -1 << 1 << "refused" << 1 << int(FlashSequence::StepFailed);
    }
    void interruptedAtEachStage()
    {
        QFETCH(int, maxSizes);
        QFETCH(int, exchange);
        QFETCH(QString, fault);
        QFETCH(int, lastStep);
        QFETCH(int, failure);

        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        // The exchange count is read when this is called, not when it is defined, which makes
        // `exchange` an offset from that moment.
        auto inject = [&f, exchange, fault] {
            const int n = f.board.exchangeCount() + exchange;
            if (fault == QLatin1String("lost"))
                f.board.loseDeviceAtExchange(n);
            else if (fault == QLatin1String("lostBeforeReply"))
                f.board.loseDeviceBeforeReply(n);
            else
                f.board.replyAtExchange(n, "x");
        };
        int transfers = 0;
        // Must be connected before the run starts. The comparison holds for one transfer only, so
        // the fault is set once, and never when `maxSizes` is -1.
        QObject::connect(f.front.get(), &BoardLink::SendMaxSize, f.sequence.get(), [&] {
            if (++transfers == maxSizes)
                inject();
        });
        // Connecting is already counted, so offset 1 is the run's first exchange, the low format.
        if (maxSizes < 0)
            inject();
        QVERIFY(f.run(f.steps(linuxOn210), LinuxView, FlashMode));
        // Time for a late signal to arrive: a second finish or another step would break the checks
        // below.
        QTest::qWait(20);

        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(int(f.sequence->failure()), failure);
        QVERIFY(!f.sequence->isRunning());
        QCOMPARE(f.started.size(), lastStep);
        QVERIFY(!f.logKinds().contains(FlashSequence::Success));
        QVERIFY(!f.reason.isEmpty());
        // Only a refusal is required to log an error; for a lost board the reason alone is
        // checked.
        if (failure == FlashSequence::StepFailed)
            QVERIFY(f.logKinds().contains(FlashSequence::Error));
        // The run is over: a board that comes back gets no further step.
        const int operations = int(f.operations().size());
        f.board.plug();
        f.link->poll();
        QTest::qWait(20);
        QCOMPARE(f.started.size(), lastStep);
        QCOMPARE(int(f.operations().size()), operations);
    }

    // A stop ends the run where it is: the step in hand goes on on the link,
    // no later step starts, and the sequence can run again afterwards.
    void stoppedMidRun_data()
    {
        QTest::addColumn<bool>("inTransfer");   // false: as the kernel step starts
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("as a step starts") << false << QStringList{"spbt"};
        QTest::newRow("during a transfer") << true << QStringList{"spbt", "kern"};
    }
    void stoppedMidRun()
    {
        QFETCH(bool, inTransfer);
        QFETCH(QStringList, tags);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        const auto stopAtKernel = [&f] {
            if (f.current == 3)
                f.sequence->stop();
        };
        if (inTransfer)
            QObject::connect(f.sequence.get(), &FlashSequence::progress, f.sequence.get(), stopAtKernel);
        else
            QObject::connect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(), stopAtKernel);
        QVERIFY(f.run(f.steps(linuxOn210), LinuxView, FlashMode));
        QTest::qWait(20);

        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::Stopped);
        QCOMPARE(f.reason, QStringLiteral("The flash was stopped before its end."));
        QCOMPARE(f.started.size(), 3);
        QCOMPARE(f.announcedTags(), tags);
        QVERIFY(!f.logKinds().contains(FlashSequence::Success));
        f.sequence->stop();
        QCOMPARE(f.results.size(), 1);

        QObject::disconnect(f.sequence.get(), &FlashSequence::progress, f.sequence.get(), nullptr);
        QObject::disconnect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(), nullptr);
        f.results.clear();
        QVERIFY(f.run(f.steps({"Linux Kernel: =@5000"}), LinuxView, FlashMode));
        QCOMPARE(f.results, QList<bool>{true});
    }

    // A stop while the sums are checked ends the reading of a large image
    // too, instead of leaving it to read on with no run to report to.
    void stopDuringTheSumCheck()
    {
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        const QList<FlashStep> steps = f.steps(linuxOn210);
        // Sparse: far longer to read than the wait below, yet no disk space;
        // a sum file makes it read.
        QFile rootFs(steps.constLast().arg);
        QVERIFY(rootFs.resize(kLargestImageSize));
        writeSumFile(rootFs.fileName() + ".sha256", QByteArray(64, 'a'));
        f.commandMark = int(f.board.commandLog().size());
        QVERIFY(f.sequence->start(steps, LinuxView, FlashMode));
        auto *reader = f.sequence->findChild<QThread *>();
        QVERIFY(reader);
        f.sequence->stop();

        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(reader->isFinished(), 5000);
        QVERIFY(f.started.isEmpty());
        QVERIFY(f.announcedTags().isEmpty());
    }

    // A run the board cannot take is refused whole: nothing reaches it.
    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<int>("mode");
        QTest::addColumn<StepPlan>("plan");

        // The unsuitable step stands last, after steps this board accepts, so the whole list has
        // to be judged before the low format goes out.
        QTest::newRow("ramdisk on a board without one")
            << "210" << int(FlashMode) << StepPlan{"LowFormat=yes", "Linux Kernel: =@500", "Linux Ramdisk: =@300"};
        QTest::newRow("user data on a board without it")
            << "6410" << int(FlashMode) << StepPlan{"Android Kernel: =@500", "Android Userdata Image: =@300"};
        // The same address step and an image pass in the run row above, under DownloadAndRunMode.
        QTest::newRow("user bin in an unknown mode")
            << "210" << 0 << StepPlan{"RAM Address (Download/Loading): 0x=20008000", "No OS Image: =@400"};
        QTest::newRow("a step no command serves") << "210" << int(FlashMode) << StepPlan{"Linux Logo: =@400"};
        // An empty run counts as refused, not as completed.
        QTest::newRow("no steps") << "210" << int(FlashMode) << StepPlan();
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QString, cpu);
        QFETCH(int, mode);
        QFETCH(StepPlan, plan);

        SequenceFixture f(cpu);
        QVERIFY(f.attach());
        // Taken after connecting, as the state a refused start must leave untouched, the link's OS
        // type included.
        const int osType = f.link->osTypeValue();
        const int exchanges = f.board.exchangeCount();
        // Called directly instead of through run(): the refusal must be returned and signalled
        // before start() comes back, without the event loop.
        QVERIFY(!f.sequence->start(f.steps(plan), AndroidView, mode));
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::Refused);
        QVERIFY(!f.sequence->isRunning());
        QVERIFY(f.started.isEmpty());
        QTest::qWait(20);
        QCOMPARE(f.board.exchangeCount(), exchanges);
        QCOMPARE(f.link->osTypeValue(), osType);
    }

    // Each step's time goes to the log as it ends, followed by the SHA-256
    // of the file it sent, and the run's time before its last line; a run
    // that fails still tells how long it took.
    void timesAndSumsInTheLog_data()
    {
        QTest::addColumn<bool>("refuseKernel");
        QTest::addColumn<QStringList>("expected"); // patterns of the new lines and step starts
        const QString time = QStringLiteral("\\d+\\.\\d s");
        const QString rate = QStringLiteral("( \\(\\d+(\\.\\d)? (B|kB|MB)/s\\))?");
        auto step = [&](int n, bool transfer) {
            return QStringLiteral("Step %1 of 5 took %2%3").arg(n).arg(time, transfer ? rate : QString());
        };
        const QStringList firstSteps = {
            "start 1", step(1, false), "start 2", step(2, true), "SHA-256 of image1.bin: @1", "start 3"};
        QTest::newRow("completed") << false
                                   << firstSteps
                                          + QStringList{step(3, true),
                                                        "SHA-256 of image2.bin: @2",
                                                        "start 4",
                                                        step(4, true),
                                                        "start 5",
                                                        step(5, true),
                                                        "SHA-256 of image4.bin: @4",
                                                        "Flashing took " + time + " in total"};
        QTest::newRow("kernel refused")
            << true << firstSteps + QStringList{"Flashing took " + time + " in total"};
    }
    void timesAndSumsInTheLog()
    {
        QFETCH(bool, refuseKernel);
        QFETCH(QStringList, expected);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        QStringList events;
        QObject::connect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(),
                         [&events](int number) { events << QStringLiteral("start %1").arg(number); });
        QObject::connect(f.sequence.get(), &FlashSequence::logLine, f.sequence.get(),
                         [&events](const QString &text) {
                             static const QRegularExpression added(
                                 QStringLiteral("^(SHA-256 of |Step \\d+ of \\d+ took |Flashing took )"));
                             if (added.match(text).hasMatch())
                                 events << text;
                         });
        int transfers = 0;
        QObject::connect(f.front.get(), &BoardLink::SendMaxSize, f.sequence.get(), [&] {
            if (++transfers == 2 && refuseKernel)
                f.board.replyAtExchange(f.board.exchangeCount() + 1, "x");
        });
        const QList<FlashStep> steps = f.steps(linuxOn210);
        QVERIFY(f.run(steps, LinuxView, FlashMode));
        QCOMPARE(f.results, QList<bool>{!refuseKernel});

        QCOMPARE(events.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QString pattern = expected.at(i);
            const qsizetype at = pattern.indexOf(QLatin1Char('@'));
            if (at >= 0) {
                QFile file(steps.at(pattern.mid(at + 1).toInt()).arg);
                QVERIFY(file.open(QIODevice::ReadOnly));
                pattern = QRegularExpression::escape(pattern.left(at))
                          + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(pattern)).match(events.at(i)).hasMatch(),
                     qPrintable(events.at(i) + QStringLiteral(" ~ ") + pattern));
        }
        // The lines that were there before keep their kinds and their end.
        if (!refuseKernel) {
            QCOMPARE(f.logs.constLast().first, QStringLiteral("All operations was completed successfully."));
            QCOMPARE(f.logKinds().count(FlashSequence::Success), 1);
        }
        for (const auto &line : f.logs) {
            if (events.contains(line.first))
                QCOMPARE(line.second, FlashSequence::Info);
        }
    }

    // The bytes sent are hashed as they go: a file changed after its check
    // against a sum file fails its step, naming it, and the run ends there;
    // without a sum file the log gives the sum of what was sent.
    void fileChangedBetweenCheckAndSend_data()
    {
        QTest::addColumn<bool>("sumFile");
        QTest::addColumn<bool>("grows");
        QTest::newRow("changed in place, with a sum file") << true << false;
        QTest::newRow("grown, with a sum file") << true << true;
        QTest::newRow("changed in place, without one") << false << false;
    }
    void fileChangedBetweenCheckAndSend()
    {
        QFETCH(bool, sumFile);
        QFETCH(bool, grows);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        const QList<FlashStep> steps = f.steps(linuxOn210);
        const QString kernel = steps.at(2).arg;
        if (sumFile)
            writeSumFile(kernel + ".sha256", sumOfFile(kernel) + "  image2.bin\n");
        const QByteArray changed = grows ? f.sent.at(1) + patternBytes(700, 7) : patternBytes(5000, 7);
        QObject::connect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(), [&](int number) {
            if (number == 3)
                writeSumFile(kernel, changed);
        });
        QVERIFY(f.run(steps, LinuxView, FlashMode));

        QCOMPARE(f.board.storedFile("kern"), changed);
        const QString line =
            QStringLiteral("The image \"%1\" changed while it was being sent: the board holds "
                           "a file whose SHA-256 is not the one checked.")
                .arg(QDir::toNativeSeparators(kernel));
        if (!sumFile) {
            QCOMPARE(f.results, QList<bool>{true});
            QVERIFY(f.logs.contains(
                {QStringLiteral("SHA-256 of image2.bin: %1")
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(changed, QCryptographicHash::Sha256).toHex())),
                 FlashSequence::Info}));
            return;
        }
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::StepFailed);
        QVERIFY(f.logs.contains({line, FlashSequence::Error}));
        QCOMPARE(f.announcedTags(), (QStringList{"spbt", "kern"}));
        for (const auto &logged : f.logs)
            QVERIFY(!logged.first.startsWith(QLatin1String("SHA-256 of image2")));
    }

    // What the file system says of a file refuses it before anything is
    // read or sent: a 4 GiB image is refused as too large at once, though a
    // sum file lists it (reading it would take seconds and end in a
    // mismatch), and a pipe is refused without waiting for a writer.
    void fileRefusedFromWhatItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("4 GiB")
            << "sparse"
            << "\"$F\" is 4 GiB or larger, more than the board can take: it is not flashed.";
        QTest::newRow("pipe") << "pipe"
                              << "\"$F\" is not a regular file: only a file can be flashed.";
        QTest::newRow("directory") << "directory"
                                   << "\"$F\" is a directory, not an image file.";
        QTest::newRow("empty") << "empty"
                               << "Cannot open file \"$F\".";
        QTest::newRow("missing") << "missing"
                                 << "File not found \"$F\".";
    }
    void fileRefusedFromWhatItIs()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        QList<FlashStep> steps = f.steps(linuxOn210);
        const QString path = f.files.filePath(QStringLiteral("odd"));
        if (file == "sparse") {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            if (!sparse.resize(kLargestImageSize + 1))
                QSKIP("no room for a sparse file of 4 GiB here");
            writeSumFile(path + ".sha256", QByteArray(64, 'a'));
        } else if (file == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (file == "directory") {
            QVERIFY(QDir(f.files.path()).mkdir("odd"));
        } else if (file == "empty") {
            writeSumFile(path, QByteArray());
        }
        steps[4].arg = path;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f.run(steps, LinuxView, FlashMode));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::BadImage);
        QCOMPARE(f.reason, QString(message).replace("$F", QDir::toNativeSeparators(path)));
        QVERIFY(f.operations().isEmpty());
        QVERIFY(f.started.isEmpty());
    }

    // A sum list that gives no sum for any image flashed would make the run
    // look checked: a warning names it, and the run goes on.
    void sumListCoveringNothingWarns_data()
    {
        QTest::addColumn<QByteArray>("list"); // "@": the kernel's sum
        QTest::addColumn<bool>("warned");
        QTest::newRow("names other files") << QByteArray("@  zImage\n@  other.bin\n") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("lists the kernel") << QByteArray("@  image2.bin\n") << false;
    }
    void sumListCoveringNothingWarns()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, warned);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        const QList<FlashStep> steps = f.steps(linuxOn210);
        const QString listPath = f.files.filePath("SHA256SUMS");
        writeSumFile(listPath, list.replace("@", sumOfFile(steps.at(2).arg)));
        QVERIFY(f.run(steps, LinuxView, FlashMode));
        QCOMPARE(f.results, QList<bool>{true});
        const QPair<QString, FlashSequence::LogKind> warning{
            QStringLiteral(
                "The sum file \"%1\" lists none of the images flashed: they are not checked against it.")
                .arg(QDir::toNativeSeparators(listPath)),
            FlashSequence::Warning};
        QCOMPARE(f.logs.contains(warning), warned);
        QCOMPARE(f.logKinds().count(FlashSequence::Warning), warned ? 1 : 0);
        QCOMPARE(f.logs.constFirst() == warning, warned); // before the first step
    }

    // A cancel ends the run at once and the link after the packet in hand;
    // the log says which step was cut, with the advice last, and the next
    // run goes through byte for byte.
    void cancelledMidRun_data()
    {
        QTest::addColumn<bool>("inTransfer"); // false: as the kernel step starts
        QTest::newRow("as a step starts") << false;
        QTest::newRow("mid-transfer") << true;
    }
    void cancelledMidRun()
    {
        QFETCH(bool, inTransfer);
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        qsizetype packetsAtCancel = -1;
        const auto cancelAtKernel = [&] {
            if (f.current != 3 || packetsAtCancel >= 0)
                return;
            packetsAtCancel = qsizetype(f.board.transfers().size());
            f.sequence->cancel();
        };
        if (inTransfer)
            QObject::connect(f.sequence.get(), &FlashSequence::progress, f.sequence.get(), [&](qint64 sent) {
                if (sent > 0)
                    cancelAtKernel();
            });
        else
            QObject::connect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(), cancelAtKernel);
        QList<FlashStep> steps = f.steps(linuxOn210);
        QFile::resize(steps.at(2).arg, 200000);
        f.board.setTransferDelayUs(300); // progress comes while the kernel goes
        QVERIFY(f.run(steps, LinuxView, FlashMode));
        QTest::qWait(50);

        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.sequence->failure(), FlashSequence::Cancelled);
        QCOMPARE(f.reason, QStringLiteral("The flash was cancelled."));
        QCOMPARE(f.started.size(), 3);
        QVERIFY(f.board.storedFile("kern").size() < 200000);
        // Nothing after the cancel but what ends the board's data: no data packet.
        const auto transfers = f.board.transfers();
        for (size_t i = size_t(packetsAtCancel); i < transfers.size(); ++i) {
            if (!transfers[i].in)
                QVERIFY(transfers[i].length < 100);
        }
        QStringList lastLines;
        for (const auto &line : f.logs.mid(f.logs.size() - 3))
            lastLines << line.first;
        QVERIFY2(QRegularExpression("^Flashing took .* in total$").match(lastLines.at(0)).hasMatch(),
                 qPrintable(lastLines.at(0)));
        QCOMPARE(lastLines.mid(1), (QStringList{"Cancelled during step 3 of 5, \"Linux Kernel\": the board "
                                                "holds a partial image.",
                                                "To abort the current operation, restart the board."}));
        QCOMPARE(f.logs.constLast().second, FlashSequence::Error);
        QVERIFY(!f.front->isCancelling());

        QObject::disconnect(f.sequence.get(), &FlashSequence::progress, f.sequence.get(), nullptr);
        QObject::disconnect(f.sequence.get(), &FlashSequence::stepStarted, f.sequence.get(), nullptr);
        f.results.clear();
        f.board.setTransferDelayUs(0);
        QVERIFY(f.run(steps, LinuxView, FlashMode));
        QCOMPARE(f.results, QList<bool>{true});
        QCOMPARE(f.board.storedFile("kern"), f.sent.at(1).leftJustified(200000, '\0'));
    }

    // A slow transfer reports a rate and a time left that runs down to 0.
    void rateAndTimeLeftOfASlowTransfer()
    {
        SequenceFixture f(QStringLiteral("210"));
        QVERIFY(f.attach());
        // 200000 bytes are 391 packets of 512, so the transfer takes at least about 156 ms, long
        // enough for rates to be measured.
        f.board.setTransferDelayUs(400);
        QVERIFY(f.run(f.steps({"Linux Kernel: =@200000"}), LinuxView, FlashMode));
        QCOMPARE(f.results, QList<bool>{true});
        QList<Progress> timed;
        for (const Progress &p : f.progress) {
            if (p.rate > 0)
                timed << p;
        }
        QVERIFY(timed.size() >= 2);
        // At 400 us a packet the board takes 2500 packets, or 1280000 bytes, a second. The limit
        // is twice that, 2560000, to leave room for uneven timing.
        for (const Progress &p : timed) {
            // Never faster than the board takes data: one packet per 400 us.
            QVERIFY2(p.rate < 512 * 2500 * 2, qPrintable(QString::number(p.rate)));
            QVERIFY(p.secondsLeft >= 0);
        }
        QCOMPARE(timed.constLast().secondsLeft, 0);
        // Before anything has been measured the rate is 0 and the time left is unknown, not zero.
        QVERIFY(f.progress.constFirst().rate == 0 && f.progress.constFirst().secondsLeft == -1);
    }
};

// Sets up a core application without a GUI, which gives the waits in these tests their event loop.
QTEST_GUILESS_MAIN(TestFlashSequence)
#include "tst_flashsequence.moc"
