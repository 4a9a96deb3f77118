// Files to and from the board through the terminal window, against
// Debian's lrzsz on a second pseudo-terminal wired to the terminal's: the
// receiver started before "Send File" (already asking) or after it, asking
// with 'C' or with NAK; and "Receive File..." from sb and sx. Small files,
// so that each round trip stays short.
#include "terminaldriver.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptypair.h"
#include "tests/support/ptywire.h"

#include "serialterm/filereceivecontrol.h"
#include "serialterm/xmodemframing.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

enum class Order { ReceiverFirst, ClickFirst };
Q_DECLARE_METATYPE(Order)

class TestSerialFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsAsTheReceiverAsks_data();
    void sendsAsTheReceiverAsks();
    void receivesFromTheBoard_data();
    void receivesFromTheBoard();
    void closingTellsTheBoard();

private:
    void startOnBoard(const QString &program, const QStringList &args, const QString &dir);
    QString labelText() const { return terminal->widget<QLabel>("modemStatusLabel")->text(); }

    std::unique_ptr<PtyPair> terminalSide;
    std::unique_ptr<PtyPair> boardSide;
    std::unique_ptr<Wire> toBoard;
    std::unique_ptr<Wire> toTerminal;
    std::unique_ptr<TerminalDriver> terminal;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> board;
};

void TestSerialFiles::initTestCase()
{
    for (const char *program : {"rb", "rx", "sb", "sx"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("lrzsz is not installed");
    }
}

void TestSerialFiles::init()
{
    terminalSide = std::make_unique<PtyPair>();
    boardSide = std::make_unique<PtyPair>();
    QVERIFY(terminalSide->isOpen() && boardSide->isOpen());
    toBoard = std::make_unique<Wire>(terminalSide->masterDescriptor(), boardSide->masterDescriptor());
    toTerminal = std::make_unique<Wire>(boardSide->masterDescriptor(), terminalSide->masterDescriptor());
    terminal = std::make_unique<TerminalDriver>();
    dir = std::make_unique<QTemporaryDir>();
    board = std::make_unique<QProcess>();
    QVERIFY(terminal->open(terminalSide->slavePath));
}

void TestSerialFiles::cleanup()
{
    if (board->state() != QProcess::NotRunning) {
        board->kill();
        board->waitForFinished();
    }
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    toBoard.reset();
    toTerminal.reset();
}

void TestSerialFiles::startOnBoard(const QString &program, const QStringList &args, const QString &workDir)
{
    board->setWorkingDirectory(workDir);
    board->setStandardInputFile(boardSide->slavePath);
    board->setStandardOutputFile(boardSide->slavePath);
    board->setStandardErrorFile(boardSide->slavePath);
    board->start(QStandardPaths::findExecutable(program), args);
    QVERIFY(board->waitForStarted());
}

void TestSerialFiles::sendsAsTheReceiverAsks_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Order>("order");
    QTest::addColumn<QString>("check");
    const QString crc = QStringLiteral("CRC-16");
    const QString sum = QStringLiteral("8-bit checksums");
    for (const Order order : {Order::ReceiverFirst, Order::ClickFirst}) {
        const char *when =
            order == Order::ReceiverFirst ? "started before the click" : "started after the click";
        QTest::addRow("rb, %s", when) << "rb" << QStringList{"-b"} << "YMODEM" << order << crc;
        QTest::addRow("rx -c, %s", when)
            << "rx" << QStringList{"-b", "-c", "got.bin"} << "XMODEM" << order << crc;
        QTest::addRow("rx asking with NAK, %s", when)
            << "rx" << QStringList{"-b", "got.bin"} << "XMODEM-1K" << order << sum;
    }
}

// The usual order is the receiver first: it asks before the click, and
// is answered at once rather than at its next request, seconds later.
// Clicked first, the window says what it waits for, and goes on when the
// receiver asks; blocks are checked the way the receiver asked.
void TestSerialFiles::sendsAsTheReceiverAsks()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, protocol);
    QFETCH(Order, order);
    QFETCH(QString, check);
    const QByteArray content = patternBytes(3000, 7);
    QVERIFY(QDir(dir->path()).mkpath("out"));
    QFile file(dir->filePath("out/image.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    auto *box = terminal->widget<QComboBox>("protocolBox");
    box->setCurrentIndex(box->findText(protocol));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(file.fileName());
    QStringList said;
    connect(terminal->widget<QProgressBar>("sendFileProgressBar"), &QProgressBar::valueChanged, this,
            [&] { said.append(labelText()); });

    if (order == Order::ReceiverFirst) {
        startOnBoard(program, args, dir->path());
        // What it printed, then its request, are in the view.
        QTRY_VERIFY_WITH_TIMEOUT(terminal->received().contains(program == "rb" ? "rb waiting to receive.C"
                                                                               : "ready to receive got.bin"),
                                 5000);
        QTest::qWait(200);
    }
    QElapsedTimer clock;
    clock.start();
    terminal->click("sendFileBtn");
    if (order == Order::ClickFirst) {
        QVERIFY(terminal->widget<QLabel>("modemStatusLabel")->isVisible());
        QVERIFY2(labelText().startsWith("Waiting for the receiver on the board to ask for the file"),
                 qPrintable(labelText()));
        QTest::qWait(300);
        startOnBoard(program, args, dir->path());
    }
    const QString sent = protocol + ": image.bin sent.";
    QTRY_VERIFY_WITH_TIMEOUT(terminal->received().contains(sent) || terminal->received().contains("failed"),
                             30000);
    QVERIFY2(terminal->received().contains(sent), qPrintable(terminal->received()));
    if (order == Order::ReceiverFirst) {
        // Its next request would have come about ten seconds after the first.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }
    QVERIFY2(
        std::any_of(said.cbegin(), said.cend(), [&](const QString &text) { return text.contains(check); }),
        qPrintable(said.join('|')));
    QVERIFY(!terminal->widget<QLabel>("modemStatusLabel")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(board->state(), QProcess::NotRunning, 10000);
    QCOMPARE(board->exitCode(), 0);
    QFile got(dir->filePath(program == "rb" ? "image.bin" : "got.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    const QByteArray received = got.readAll();
    // XMODEM carries no size: its last block comes padded.
    QVERIFY(received.startsWith(content));
    QCOMPARE(received.mid(content.size()), QByteArray(received.size() - content.size(), Xmodem::Padding));
}

void TestSerialFiles::receivesFromTheBoard_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("protocol");
    QTest::newRow("sb, YMODEM") << "sb"
                                << "YMODEM";
    QTest::newRow("sx, XMODEM") << "sx"
                                << "XMODEM";
}

// The board sends; the file lands in the folder the user picks, and the
// window goes back to the board's output.
void TestSerialFiles::receivesFromTheBoard()
{
    QFETCH(QString, program);
    QFETCH(QString, protocol);
    const QByteArray content = patternBytes(2500, 8);
    QVERIFY(QDir(dir->path()).mkpath("board"));
    QFile file(dir->filePath("board/log.tar"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QTemporaryDir into;
    auto *receive = terminal->widget<QPushButton>("receiveFileBtn");
    QCOMPARE(receive->text(), QStringLiteral("Receive File..."));
    QVERIFY(!receive->isEnabled()); // Raw has no end to tell
    auto *box = terminal->widget<QComboBox>("protocolBox");
    box->setCurrentIndex(box->findText(protocol));
    QVERIFY(receive->isEnabled());
    terminal->dialog.fileReceiving()->setFolderAsker([&](QWidget *, const QString &) { return into.path(); });

    startOnBoard(program, {"-q", "log.tar"}, dir->filePath("board"));
    terminal->click("receiveFileBtn");
    QCOMPARE(receive->text(), QStringLiteral("Cancel Receiving"));
    QVERIFY(!terminal->widget<QPushButton>("sendFileBtn")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(receive->text() == QStringLiteral("Receive File..."), 30000);
    // With the event loop running, which carries the last answers.
    QTRY_COMPARE_WITH_TIMEOUT(board->state(), QProcess::NotRunning, 10000);
    QCOMPARE(board->exitCode(), 0);
    const QStringList files = QDir(into.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    if (protocol == "YMODEM")
        QCOMPARE(files.first(), QStringLiteral("log.tar"));
    QFile got(QDir(into.path()).filePath(files.first()));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QVERIFY(got.readAll().startsWith(content));
    QVERIFY2(terminal->received().contains(protocol + ": " + QDir::toNativeSeparators(got.fileName())
                                           + " received ("),
             qPrintable(terminal->received()));
    QVERIFY(terminal->widget<QPushButton>("sendFileBtn")->isEnabled());
    QVERIFY(!terminal->widget<QProgressBar>("sendFileProgressBar")->isVisible());

    // The board's output shows again.
    QFile boardPort(boardSide->slavePath);
    QVERIFY(boardPort.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    boardPort.write("\r\n/ # ");
    QTRY_VERIFY(terminal->received().endsWith("/ # "));
}

// The port closed while the board sends: its sender is told at once,
// rather than left repeating blocks to a silent line.
void TestSerialFiles::closingTellsTheBoard()
{
    QVERIFY(QDir(dir->path()).mkpath("board"));
    QFile file(dir->filePath("board/big.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(patternBytes(3 << 20, 8));
    file.close();
    QTemporaryDir into;
    auto *box = terminal->widget<QComboBox>("protocolBox");
    box->setCurrentIndex(box->findText("YMODEM"));
    terminal->dialog.fileReceiving()->setFolderAsker([&](QWidget *, const QString &) { return into.path(); });
    startOnBoard("sb", {"-q", "big.bin"}, dir->filePath("board"));
    terminal->click("receiveFileBtn");
    const QString partial = QDir(into.path()).filePath("big.bin");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > (64 << 10), 20000);
    terminal->click("openCloseButton");
    QCOMPARE(terminal->widget<QPushButton>("receiveFileBtn")->text(), QStringLiteral("Receive File..."));
    // Left to itself it keeps asking for far longer, try after try; the margin
    // is for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(board->state(), QProcess::NotRunning, 20000);
    QVERIFY(board->exitCode() != 0);
}

PTY_TEST_MAIN(TestSerialFiles)
#include "tst_serialfiles.moc"
