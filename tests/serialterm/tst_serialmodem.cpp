// Sending a file by YMODEM from the terminal window to Debian's lrzsz `rb`:
// the terminal opens one pseudo-terminal, rb runs on another, and the test
// carries the bytes between their masters as the cable to a board would.
#include "terminaldriver.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptypair.h"
#include "tests/support/ptywire.h"

#include "serialterm/logcontrols.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>


class TestSerialModem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsByYmodem();
    void cancelEndsTheReceiver();
    void languageChangeKeepsCancel();
    void autoKeepsTheTransferAlone();
    void rawLogHoldsTheAnswers();
    void closesMidTransfer();
    void portGoingTellsTheReceiver_data();
    void portGoingTellsTheReceiver();

private:
    void startSending(const QString &name, const QByteArray &content);

    std::unique_ptr<PtyPair> terminalSide;
    std::unique_ptr<PtyPair> boardSide;
    std::unique_ptr<Wire> toBoard;
    std::unique_ptr<Wire> toTerminal;
    std::unique_ptr<TerminalDriver> terminal;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> receiver;
};

void TestSerialModem::initTestCase()
{
    if (QStandardPaths::findExecutable("rb").isEmpty())
        QSKIP("the lrzsz receiver rb is not installed");
}

void TestSerialModem::init()
{
    terminalSide = std::make_unique<PtyPair>();
    boardSide = std::make_unique<PtyPair>();
    QVERIFY(terminalSide->isOpen() && boardSide->isOpen());
    toBoard = std::make_unique<Wire>(terminalSide->masterDescriptor(), boardSide->masterDescriptor());
    toTerminal = std::make_unique<Wire>(boardSide->masterDescriptor(), terminalSide->masterDescriptor());
    terminal = std::make_unique<TerminalDriver>();
    dir = std::make_unique<QTemporaryDir>();
    receiver = std::make_unique<QProcess>();
    receiver->setWorkingDirectory(dir->path());
    receiver->setStandardInputFile(boardSide->slavePath);
    receiver->setStandardOutputFile(boardSide->slavePath);
    receiver->start(QStandardPaths::findExecutable("rb"), {"-b", "-q"});
    QVERIFY(receiver->waitForStarted());
}

void TestSerialModem::cleanup()
{
    if (receiver->state() != QProcess::NotRunning) {
        receiver->kill();
        receiver->waitForFinished();
    }
    terminal.reset();
    toBoard.reset();
    toTerminal.reset();
}

void TestSerialModem::startSending(const QString &name, const QByteArray &content)
{
    QFile file(dir->filePath("out/" + name));
    QVERIFY(QDir(dir->path()).mkpath("out"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(terminal->open(terminalSide->slavePath));
    auto *protocol = terminal->widget<QComboBox>("protocolBox");
    QCOMPARE(protocol->currentText(), QStringLiteral("Raw"));
    protocol->setCurrentIndex(protocol->findText("YMODEM"));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(file.fileName());
    terminal->click("sendFileBtn");
}

// The file arrives whole, the bar shows it going, the end is reported, and
// the terminal shows again what the board prints afterwards.
void TestSerialModem::sendsByYmodem()
{
    const QByteArray content = patternBytes(300 * 1024 + 5);
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QList<int> steps;
    connect(bar, &QProgressBar::valueChanged, this, [&] {
        if (bar->isVisible())
            steps.append(bar->value());
    });
    startSending("image.bin", content);
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Cancel Sending"));
    QVERIFY(terminal->received().contains(
        "YMODEM: sending image.bin (307205 bytes); start the receiver on the board."));
    QTRY_VERIFY_WITH_TIMEOUT(terminal->received().contains("YMODEM: image.bin sent."), 60000);
    QVERIFY(!bar->isVisible());
    QVERIFY(steps.size() > 100);
    QCOMPARE(steps.last(), content.size());
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    QVERIFY(receiver->state() == QProcess::NotRunning || receiver->waitForFinished(10000));
    QCOMPARE(receiver->exitCode(), 0);
    QFile got(dir->filePath("image.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QVERIFY(got.readAll() == content);

    QFile board(boardSide->slavePath);
    QVERIFY(board.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    board.write("## Total Size = 307205 Bytes\r\n=> ");
    QTRY_VERIFY2(terminal->received().contains("## Total Size = 307205 Bytes\n=> "),
                 qPrintable(terminal->received()));
    QCOMPARE(terminal->messages, QStringList());
}

// "Cancel Sending" tells the receiver, which then gives up too.
void TestSerialModem::cancelEndsTheReceiver()
{
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    bool clicked = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value >= (64 << 10) && !clicked) {
            clicked = true;
            QMetaObject::invokeMethod(
                this, [this] { terminal->click("sendFileBtn"); }, Qt::QueuedConnection);
        }
    });
    startSending("big.bin", patternBytes(3 << 20));
    QTRY_VERIFY_WITH_TIMEOUT(
        terminal->received().contains("YMODEM: sending big.bin failed: The transfer was cancelled."), 30000);
    QVERIFY(clicked);
    QVERIFY(!bar->isVisible());
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    // The event loop runs meanwhile: the sender repeats its cancel once the
    // receiver has had time to purge its input.
    QTRY_COMPARE_WITH_TIMEOUT(receiver->state(), QProcess::NotRunning, 20000);
    QVERIFY(receiver->exitCode() != 0);
}

// A language change re-applies the form's texts: the button of a running
// transfer must still offer to cancel it, and still do so.
void TestSerialModem::languageChangeKeepsCancel()
{
    startSending("big.bin", patternBytes(3 << 20));
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&terminal->dialog, &change);
    auto *button = terminal->widget<QPushButton>("sendFileBtn");
    QCOMPARE(button->text(), QStringLiteral("Cancel Sending"));
    QCOMPARE(terminal->widget<QComboBox>("protocolBox")->itemText(0), QStringLiteral("Raw"));
    terminal->click("sendFileBtn");
    QTRY_VERIFY_WITH_TIMEOUT(
        terminal->received().contains("YMODEM: sending big.bin failed: The transfer was cancelled."), 30000);
    QCOMPARE(button->text(), QStringLiteral("Send File"));
}

// "Auto" turned on and off while a transfer runs: the transfer can still be
// cancelled, and nothing typed may be sent into the middle of its blocks.
void TestSerialModem::autoKeepsTheTransferAlone()
{
    terminal->typeSend("hello");
    startSending("big.bin", patternBytes(3 << 20));
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
    auto *button = terminal->widget<QPushButton>("sendFileBtn");
    terminal->setChecked("autoSendCheckBox", true);
    QVERIFY(button->isEnabled());
    terminal->setChecked("autoSendCheckBox", false);
    QVERIFY(button->isEnabled());
    QVERIFY(!terminal->widget<QPushButton>("sendButton")->isEnabled());
    QVERIFY(!terminal->sendEdit()->isEnabled());
    terminal->click("sendFileBtn");
    QTRY_VERIFY_WITH_TIMEOUT(
        terminal->received().contains("YMODEM: sending big.bin failed: The transfer was cancelled."), 30000);
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
}

// While the sender reads the port, what the receiver answers still goes to
// a raw log: its start request, and an acknowledgement for each block.
void TestSerialModem::rawLogHoldsTheAnswers()
{
    const QString path = dir->filePath("port.log");
    terminal->dialog.findChild<LogControls *>()->setFileAsker(
        [path](QWidget *, const QString &) { return path; });
    terminal->click("logButton");
    startSending("small.bin", patternBytes(3000));
    QTRY_VERIFY_WITH_TIMEOUT(terminal->received().contains("YMODEM: small.bin sent."), 30000);
    terminal->click("logButton");
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    QVERIFY2(bytes.startsWith('C'), bytes.toHex(' ').constData());
    // The header, three 1024-byte blocks and the closing header.
    QVERIFY2(bytes.count('\x06') >= 5, bytes.toHex(' ').constData());
}

// The window goes away while a transfer, a log and a break run: the sender
// and the port's controls must not outlive the port they use.
void TestSerialModem::closesMidTransfer()
{
    const QString path = dir->filePath("port.log");
    terminal->dialog.findChild<LogControls *>()->setFileAsker([path](QWidget *, const QString &) { return path; });
    terminal->click("logButton");
    startSending("big.bin", patternBytes(3 << 20));
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
    terminal->click("breakButton");
    terminal->dialog.hide();
    terminal.reset();
    // Whatever was queued for the window runs now, with the window gone.
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestSerialModem::portGoingTellsTheReceiver_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close clicked") << "close";
    QTest::newRow("another port named") << "rename";
    QTest::newRow("window deleted") << "delete";
}

// The port closed or the window gone in the middle of a transfer: the
// board's receiver is told at once, instead of asking the silent line for
// its own time-outs.
void TestSerialModem::portGoingTellsTheReceiver()
{
    QFETCH(QString, how);
    startSending("big.bin", patternBytes(3 << 20));
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
    if (how == "close")
        terminal->click("openCloseButton");
    else if (how == "rename")
        terminal->widget<QComboBox>("portBox")->setEditText("/dev/ttyS77");
    else
        terminal.reset();
    QVERIFY(!terminal || !terminal->widget<QPushButton>("sendFileBtn")->text().contains("Cancel"));
    // Left to itself it keeps asking for far longer, try after try; the margin
    // is for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(receiver->state(), QProcess::NotRunning, 20000);
    QVERIFY(receiver->exitCode() != 0);
}

PTY_TEST_MAIN(TestSerialModem)

#include "tst_serialmodem.moc"
