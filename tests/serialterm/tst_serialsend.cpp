// Sending from the terminal: typed text, hex, echo, automatic repetition and
// files, checked byte for byte on the other end of a pseudo-terminal.
#include "tests/support/ptypair.h"
#include "terminaldriver.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

class TestSerialSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendsTheSendBox_data();
    void sendsTheSendBox();
    void sendsInLatin1WhenChosen();
    void convertsTheSendBox_data();
    void convertsTheSendBox();
    void echoesWhatWasSent_data();
    void echoesWhatWasSent();
    void autoClearOfTheSendBox_data();
    void autoClearOfTheSendBox();
    void refusesWithThePortClosed();
    void autoSendsTextAtTheInterval();
    void keepsTheTypedInterval_data();
    void keepsTheTypedInterval();
    void autoSendWaitsForASlowPort();
    void autoSendNeedsContent_data();
    void autoSendNeedsContent();
    void sendsAFileInChunks();
    void cancelsSending();
    void autoSendsAFile();
    void uncheckingAutoMidFileLeavesOnlyCancel();
    void checkingAutoMidFileKeepsCancel_data();
    void checkingAutoMidFileKeepsCancel();
    void protocolPickedMidFileStillCancels();
    void countsProgressPastTwoGiB();
    void endsWhenThePortHasWrittenAll();
    void reportsAFileThatCannotBeSent_data();
    void reportsAFileThatCannotBeSent();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray numbered(int size);

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
    std::unique_ptr<QTemporaryDir> dir;
};

// QtTest runs this before each test row and skips the row if a QVERIFY fails here, so tests can
// use the three pointers without checking them.
void TestSerialSend::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
    dir = std::make_unique<QTemporaryDir>();
}

// The order matters: the terminal goes first, because it may still hold the port and a file in dir
// open. The pseudo-terminal and the directory are removed once nothing uses them.
void TestSerialSend::cleanup()
{
    terminal.reset();
    pty.reset();
    dir.reset();
}

// Returns the full path. QVERIFY cannot be used in a function that returns a value, so a failure
// ends the program through qFatal. The QFile closes on return, which flushes the content before
// the terminal opens the file.
QString TestSerialSend::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Test content in which a lost, doubled or swapped piece shows up. Within 256 bytes each value
// occurs once, since 31 is odd, and i / 256 shifts the next block by one: byte 0 is 0, byte 256 is
// 1, byte 4096 is 16. The pattern repeats after 65536 bytes. The product i * 31 has to stay within
// int, which the sizes used here, up to 4 MiB, do.
QByteArray TestSerialSend::numbered(int size)
{
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + i / 256);
    return bytes;
}

void TestSerialSend::sendsTheSendBox_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("lineEnd");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("enter");
    QTest::newRow("text") << false << false << "a<b" << QByteArray("a<b") << QString();
    // The line end appended is what Enter sends in terminal mode.
    QTest::newRow("text, Enter sends CR") << false << true << "hello" << QByteArray("hello\r") << "CR";
    QTest::newRow("text, Enter sends CR LF") << false << true << "hello" << QByteArray("hello\r\n") << "CR LF";
    QTest::newRow("text, Enter sends LF") << false << true << "hello" << QByteArray("hello\n") << "LF";
    // Text goes out in UTF-8, as received text is read by default.
    QTest::newRow("text, UTF-8") << false << false << "温度 25°" << QByteArray("\xe6\xb8\xa9\xe5\xba\xa6 25\xc2\xb0") << QString();
    // Hex is the bytes as written, whatever Enter sends.
    QTest::newRow("hex, CR LF after") << true << true << "68 69" << QByteArray("hi\n\r") << "LF";
    QTest::newRow("hex, wide gaps, lower case") << true << false << "0a   ff" << QByteArray("\n\xff") << QString();
    QTest::newRow("hex, zero byte") << true << false << "41 00 42" << QByteArray("A\0B", 3) << QString();
    QTest::newRow("hex without blank") << true << false << "6869" << QByteArray() << QString();
    QTest::newRow("hex without blank, CR LF") << true << true << "6869" << QByteArray() << QString();
    QTest::newRow("hex, empty, CR LF") << true << true << "" << QByteArray("\n\r") << QString();
    QTest::newRow("text, empty") << false << false << "" << QByteArray() << QString();
}

void TestSerialSend::sendsTheSendBox()
{
    QFETCH(bool, hex);
    QFETCH(bool, lineEnd);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, enter);
    QVERIFY(terminal->open(pty->slavePath));
    if (!enter.isEmpty()) {
        auto *enterBox = terminal->widget<QComboBox>("enterKeyBox");
        enterBox->setCurrentIndex(enterBox->findText(enter));
    }
    terminal->setChecked("sendHEXCheckBox", hex);
    terminal->setChecked("autoAddReturnCheckBox", lineEnd);
    terminal->sendEdit()->setPlainText(typed);
    terminal->click("sendButton");
    QCOMPARE(pty->read(sent.size(), sent.isEmpty() ? 200 : 3000), sent);
    QCOMPARE(pty->readFor(50), QByteArray());
    QCOMPARE(terminal->messages, QStringList());
}

// With Latin-1 chosen, text goes out a byte a character; a character
// Latin-1 lacks stops the send with a word, rather than going out as "?".
void TestSerialSend::sendsInLatin1WhenChosen()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->useOldDisplay();
    terminal->sendEdit()->setPlainText(QStringLiteral("caf\u00e9"));
    terminal->click("sendButton");
    QCOMPARE(pty->read(4), QByteArray("caf\xe9"));
    terminal->sendEdit()->setPlainText(QStringLiteral("温度"));
    terminal->click("sendButton");
    QCOMPARE(pty->readFor(200), QByteArray());
    QVERIFY2(terminal->received().contains("The text holds characters that Latin-1 cannot encode; nothing was sent."),
             qPrintable(terminal->received()));
    QCOMPARE(terminal->messages, QStringList());
}

void TestSerialSend::convertsTheSendBox_data()
{
    QTest::addColumn<bool>("toHex");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("to hex") << true << "AB" << "41 42";
    QTest::newRow("line break to hex") << true << "a\nb" << "61 0A 62";
    QTest::newRow("back to text") << false << "41 42" << "AB";
    QTest::newRow("line break back") << false << "61 0A 62" << "a\nb";
    QTest::newRow("not hex empties the box") << false << "zz" << "";
}

void TestSerialSend::convertsTheSendBox()
{
    QFETCH(bool, toHex);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // For the way back the box must be in hex mode before the text goes in. Checking the box may
    // convert what is there, so it is emptied and the row's text is set afterwards.
    if (!toHex) {
        terminal->setChecked("sendHEXCheckBox", true);
        terminal->sendEdit()->clear();
    }
    terminal->sendEdit()->setPlainText(before);
    // The click itself triggers the conversion. The mode changes even if the content cannot be
    // converted: "zz" leaves an empty box in text mode.
    terminal->click("sendHEXCheckBox");
    QCOMPARE(terminal->widget<QCheckBox>("sendHEXCheckBox")->isChecked(), toHex);
    QCOMPARE(terminal->sendEdit()->toPlainText(), after);
}

void TestSerialSend::echoesWhatWasSent_data()
{
    QTest::addColumn<bool>("recvHex");
    QTest::addColumn<bool>("sendHex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("echo");
    QTest::newRow("hex typed, text shown") << false << true << "41 42" << "Send: 41 42";
    QTest::newRow("hex typed, hex shown") << true << true << "41 42" << "Send: AB";
    // The echo has to keep the tags as characters. Taken as markup, the line would read "Send: x &
    // y".
    QTest::newRow("markup is shown, not taken") << false << false << "<b>x</b> & y" << "Send: <b>x</b> & y";
}

void TestSerialSend::echoesWhatWasSent()
{
    QFETCH(bool, recvHex);
    QFETCH(bool, sendHex);
    QFETCH(QString, typed);
    QFETCH(QString, echo);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("showBackCheckBox", true);
    terminal->setChecked("displayHEXCheckBox", recvHex);
    terminal->setChecked("sendHEXCheckBox", sendHex);
    terminal->typeSend(typed);
    terminal->click("sendButton");
    // A byte at the other end proves that the send has run, so the echo can be compared after it.
    QVERIFY(!pty->read(1).isEmpty());
    QCOMPARE(terminal->received().trimmed(), echo);
}

// The type is the index in autoSendTypeComboBox, 0 for text and 1 for a file. It matters here
// although the box is sent by hand: with the file type chosen, Auto Clear leaves the box alone.
void TestSerialSend::autoClearOfTheSendBox_data()
{
    QTest::addColumn<int>("autoSendType");
    QTest::addColumn<QString>("left");
    QTest::newRow("text type clears") << 0 << "";
    QTest::newRow("file type keeps") << 1 << "abc";
}

void TestSerialSend::autoClearOfTheSendBox()
{
    QFETCH(int, autoSendType);
    QFETCH(QString, left);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(autoSendType);
    terminal->setChecked("autoClearSendEditCheckBox", true);
    terminal->typeSend(QStringLiteral("abc"));
    terminal->click("sendButton");
    QCOMPARE(pty->read(3), QByteArray("abc"));
    QCOMPARE(terminal->sendEdit()->toPlainText(), left);
}

void TestSerialSend::refusesWithThePortClosed()
{
    terminal->typeSend(QStringLiteral("abc"));
    terminal->click("sendButton");
    // The file exists, so the closed port is the sole reason to refuse. Both ways of sending give
    // the same message, hence the list of two equal texts.
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("f", "x"));
    terminal->click("sendFileBtn");
    QTRY_COMPARE(terminal->messages.size(), 2);
    QCOMPARE(terminal->messages, QStringList(2, QStringLiteral("Please open the serial port.")));

    // "Auto" with the port closed is unchecked again at once, silently.
    terminal->click("autoSendCheckBox");
    QVERIFY(!terminal->widget<QCheckBox>("autoSendCheckBox")->isChecked());
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
    // Leaves time for a late message, so that the unchanged count really shows silence.
    QTest::qWait(100);
    QCOMPARE(terminal->messages.size(), 2);
}

void TestSerialSend::autoSendsTextAtTheInterval()
{
    QVERIFY(terminal->open(pty->slavePath));
    // Turned on first, so that the check below can see automatic sending turn it off.
    terminal->setChecked("autoClearSendEditCheckBox", true);
    terminal->typeSend(QStringLiteral("ping"));
    // The unit is part of the text; the leading digits alone give the 200.
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("200 ms"));
    terminal->click("autoSendCheckBox");
    QTimer *timer = terminal->timer("autoSendTimer");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 200);
    // Automatic sending repeats the box, so its Auto Clear is turned off;
    // the send widgets are locked meanwhile.
    QVERIFY(!terminal->widget<QCheckBox>("autoClearSendEditCheckBox")->isChecked());
    QVERIFY(!terminal->widget<QPushButton>("sendButton")->isEnabled());
    QVERIFY(!terminal->widget<QPushButton>("sendFileBtn")->isEnabled());

    QCOMPARE(pty->readFor(100), QByteArray()); // the first send waits an interval
    // This window runs from about 100 to 1100 ms after the start, so ticks at 200, 400, 600, 800
    // and 1000 ms fall into it: five sends of four bytes. Three to seven are accepted to allow for
    // a busy machine.
    const QByteArray sent = pty->readFor(1000);
    QVERIFY2(sent.size() >= 3 * 4 && sent.size() <= 7 * 4, sent.constData());
    // The division drops a remainder, so a send cut short or mixed with another makes the
    // comparison fail.
    QCOMPARE(sent, QByteArray("ping").repeated(int(sent.size() / 4)));

    // Picking another interval restarts the timer with it.
    terminal->widget<QComboBox>("autoSendComboBox")->setCurrentIndex(0);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);

    // A text without leading digits falls back to 1000 ms.
    terminal->click("autoSendCheckBox");
    QVERIFY(!timer->isActive());
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("fast"));
    terminal->click("autoSendCheckBox");
    QCOMPARE(timer->interval(), 1000);

    // The port closed under automatic sending: the next tick stops it.
    terminal->click("openCloseButton");
    // The interval is 1000 ms at this point, so the tick that notices the closed port can be a
    // second away; 3000 ms leaves room for it. No message may come with it.
    QTRY_VERIFY_WITH_TIMEOUT(!terminal->widget<QCheckBox>("autoSendCheckBox")->isChecked(), 3000);
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
    QCOMPARE(terminal->messages, QStringList());
}

// The typed texts are beginnings of list items because an editable combo box completes inline:
// "50" could turn into a longer item and change the interval.
void TestSerialSend::keepsTheTypedInterval_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval");
    // Each is the start of an item of the list.
    QTest::newRow("200") << "200" << 200;
    QTest::newRow("50") << "50" << 50;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("300") << "300" << 300;
}

void TestSerialSend::keepsTheTypedInterval()
{
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->typeSend(QStringLiteral("ping"));
    // Typed as the user does, into the box that has the focus.
    QLineEdit *edit = terminal->widget<QComboBox>("autoSendComboBox")->lineEdit();
    // QLineEdit connects its completer when it gains the focus. Without an active window and the
    // focus, completion might not take part and the test would prove nothing.
    terminal->dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal->dialog));
    edit->setFocus();
    terminal->type(edit, typed);
    QCOMPARE(edit->text(), typed);
    terminal->click("autoSendCheckBox");
    QCOMPARE(terminal->timer("autoSendTimer")->interval(), interval);
    terminal->click("autoSendCheckBox");
    // Compared again after a start and a stop, since neither may rewrite the text.
    QCOMPARE(edit->text(), typed);
}

// An interval of 0 sends on every pass of the event loop; a port that does
// not keep up must not pile the sends up in memory.
void TestSerialSend::autoSendWaitsForASlowPort()
{
    QVERIFY(terminal->open(pty->slavePath));
    const QString line = QString(1000, QLatin1Char('z'));
    // Set in one go; typing 1000 characters would bring nothing here.
    terminal->sendEdit()->setPlainText(line);
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("0"));
    terminal->click("autoSendCheckBox");
    // Nobody reads during this half second, so the port falls behind while the timer keeps firing.
    QTest::qWait(500);
    terminal->click("autoSendCheckBox");
    QVERIFY(!terminal->timer("autoSendTimer")->isActive());
    // Reading starts after "Auto" is off, so this is what had been piled up. At 1000 bytes a send,
    // the limit of 256 KiB allows about 262 sends, which an unchecked timer at interval 0 would
    // soon pass.
    const QByteArray sent = pty->readFor(500);
    QVERIFY(sent.size() >= 1000);
    QVERIFY2(sent.size() < 256 * 1024, QByteArray::number(sent.size()).constData());
    // What was accepted arrives as whole lines: waiting for the port must not cut a send short.
    QCOMPARE(sent, line.toLatin1().repeated(int(sent.size() / 1000)));
}

void TestSerialSend::autoSendNeedsContent_data()
{
    QTest::addColumn<int>("autoSendType");
    QTest::addColumn<QString>("message");
    QTest::newRow("text") << 0 << "Please enter the content you want to send.";
    QTest::newRow("file") << 1 << "Please select the file you want to automatically send.";
}

// Neither the send box nor the file path is filled in, so the chosen type decides which one is
// missed and which message appears. Automatic sending must not start in either case.
void TestSerialSend::autoSendNeedsContent()
{
    QFETCH(int, autoSendType);
    QFETCH(QString, message);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(autoSendType);
    terminal->click("autoSendCheckBox");
    QTRY_COMPARE(terminal->messages, QStringList{message});
    QVERIFY(!terminal->widget<QCheckBox>("autoSendCheckBox")->isChecked());
    QVERIFY(!terminal->timer("autoSendTimer")->isActive());
}

void TestSerialSend::sendsAFileInChunks()
{
    const QByteArray content = numbered(10000);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("ten-thousand.bin", content));
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QList<int> steps;
    // Connected before the click so that the first step is seen. Changes while the bar is hidden,
    // such as setting it up, are not counted.
    connect(bar, &QProgressBar::valueChanged, this, [&] {
        if (bar->isVisible())
            steps.append(bar->value());
    });
    terminal->click("sendFileBtn");
    QVERIFY(bar->isVisible());
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Cancel Sending"));
    QVERIFY(!terminal->widget<QPushButton>("sendButton")->isEnabled());
    QCOMPARE(pty->read(content.size()), content);
    QTRY_VERIFY(!bar->isVisible());
    // The file goes out in chunks of 4096 bytes: 4096 + 4096 + 1808 = 10000. The bar shows the sum
    // after each chunk, and for a file of this size it counts bytes.
    QCOMPARE(steps, (QList<int>{4096, 8192, 10000}));
    QCOMPARE(bar->maximum(), 10000);
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
    QVERIFY(terminal->widget<QLineEdit>("sendFileEdit")->isEnabled());
    QCOMPARE(pty->readFor(100), QByteArray());
    QCOMPARE(terminal->messages, QStringList());
}

// The other end does not read, so the transfer waits for the port; "Cancel
// Sending" ends it at once, having sent only a beginning of the file.
void TestSerialSend::cancelsSending()
{
    // 4 MiB is far more than the line takes up unread, so the transfer cannot finish by itself.
    const QByteArray content = numbered(4 << 20);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("showBackCheckBox", true);
    const QString path = writeFile("big.bin", content);
    terminal->widget<QLineEdit>("sendFileEdit")->setText(path);
    terminal->click("sendFileBtn");
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTest::qWait(300);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->value() < bar->maximum());
    terminal->click("sendFileBtn");
    QVERIFY(!bar->isVisible());
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    QVERIFY(terminal->widget<QPushButton>("sendButton")->isEnabled());
    // Bytes already handed on can still be read after the cancel. They must be an unbroken
    // beginning of the file.
    const QByteArray sent = pty->readFor(500);
    QVERIFY(!sent.isEmpty());
    QVERIFY(sent.size() < content.size());
    QCOMPARE(sent, content.left(sent.size()));
    // For a file the echo names its path and does not show its content.
    QCOMPARE(terminal->received().trimmed(), "Send File: " + path);
}

void TestSerialSend::autoSendsAFile()
{
    const QByteArray content = numbered(5000);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(1);
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("again.bin", content));
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("150"));
    terminal->click("autoSendCheckBox");
    // The three copies must follow one another without mixing, although a file of 5000 bytes takes
    // two chunks and a tick may come while one is under way.
    QCOMPARE(pty->read(3 * content.size(), 5000), content.repeated(3));
    // Between transfers the send widgets stay locked while "Auto" is on.
    QVERIFY(!terminal->widget<QPushButton>("sendFileBtn")->isEnabled());
    terminal->click("autoSendCheckBox");
    // Turning "Auto" off does not cut a transfer that is running, so the bar may stay for a moment
    // before the widgets are released.
    QTRY_VERIFY(!terminal->widget<QProgressBar>("sendFileProgressBar")->isVisible());
    QVERIFY(terminal->widget<QPushButton>("sendFileBtn")->isEnabled());
    QCOMPARE(terminal->messages, QStringList());
}

// The other end does not read, so the first automatic transfer is still
// running when the user turns "Auto" off.
void TestSerialSend::uncheckingAutoMidFileLeavesOnlyCancel()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(1);
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("big.bin", numbered(4 << 20)));
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("50"));
    terminal->click("autoSendCheckBox");
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QTRY_VERIFY(bar->isVisible());
    terminal->click("autoSendCheckBox");
    auto *sendFile = terminal->widget<QPushButton>("sendFileBtn");
    QVERIFY(sendFile->isEnabled());
    QCOMPARE(sendFile->text(), QStringLiteral("Cancel Sending"));
    for (const char *name : {"sendButton", "sendEdit", "sendFileEdit", "sendFileBrowerBtn"})
        QVERIFY2(!terminal->widget<QWidget>(name)->isEnabled(), name);
    terminal->click("sendFileBtn");
    QVERIFY(!bar->isVisible());
    for (const char *name : {"sendButton", "sendEdit", "sendFileEdit", "sendFileBrowerBtn", "sendFileBtn"})
        QVERIFY2(terminal->widget<QWidget>(name)->isEnabled(), name);
    QCOMPARE(terminal->messages, QStringList());
}

// The other end does not read, so the raw transfer still runs when the user
// picks a protocol: "Cancel Sending" must end it, not start another one.
void TestSerialSend::protocolPickedMidFileStillCancels()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("big.bin", numbered(4 << 20)));
    terminal->click("sendFileBtn");
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QVERIFY(bar->isVisible());
    auto *protocol = terminal->widget<QComboBox>("protocolBox");
    protocol->setCurrentIndex(protocol->findText("YMODEM"));
    terminal->click("sendFileBtn");
    QVERIFY(!bar->isVisible());
    QVERIFY(!terminal->received().contains("YMODEM"));
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    QCOMPARE(terminal->messages, QStringList());
}

// The other end does not read, so the transfer started by hand still runs
// when the user turns "Auto" on.
void TestSerialSend::checkingAutoMidFileKeepsCancel_data()
{
    QTest::addColumn<int>("autoSendType");
    QTest::newRow("text") << 0;
    QTest::newRow("file") << 1;
}

// The reverse case of the test before: here the transfer comes first and "Auto" second. Its lock
// has to leave out the file button while that button means cancel, and take it in once the
// transfer has ended.
void TestSerialSend::checkingAutoMidFileKeepsCancel()
{
    QFETCH(int, autoSendType);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("big.bin", numbered(4 << 20)));
    // Gives the text type something to send; otherwise "Auto" would be refused for want of
    // content.
    terminal->typeSend(QStringLiteral("ping"));
    terminal->click("sendFileBtn");
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    QVERIFY(bar->isVisible());
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(autoSendType);
    terminal->click("autoSendCheckBox");
    QVERIFY(terminal->timer("autoSendTimer")->isActive());
    auto *sendFile = terminal->widget<QPushButton>("sendFileBtn");
    QVERIFY(sendFile->isEnabled());
    QCOMPARE(sendFile->text(), QStringLiteral("Cancel Sending"));
    for (const char *name : {"sendButton", "sendEdit", "sendFileEdit", "sendFileBrowerBtn", "clearSendEditBtn"})
        QVERIFY2(!terminal->widget<QWidget>(name)->isEnabled(), name);
    terminal->click("sendFileBtn");
    QVERIFY(!bar->isVisible());
    // Automatic sending goes on, with its widgets locked.
    QVERIFY(terminal->timer("autoSendTimer")->isActive());
    QVERIFY(!sendFile->isEnabled());
    QCOMPARE(sendFile->text(), QStringLiteral("Send File"));
    terminal->click("autoSendCheckBox");
    QVERIFY(sendFile->isEnabled());
    QCOMPARE(terminal->messages, QStringList());
}

// A sparse file of 3 GiB: the bar must stand where the transfer stands, which
// a bar counting bytes up to INT_MAX does not.
void TestSerialSend::countsProgressPastTwoGiB()
{
    // The cast comes before the shift, as 3 << 30 does not fit into an int. The result is
    // 3221225472, above INT_MAX.
    const qint64 size = qint64(3) << 30;
    QFile file(dir->filePath("huge.img"));
    // resize() sets the length without writing data, so on a file system with sparse files the
    // test takes up hardly any space.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    file.close();
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QLineEdit>("sendFileEdit")->setText(file.fileName());
    terminal->click("sendFileBtn");
    const qsizetype wanted = 4 << 20;
    const qsizetype received = pty->read(wanted, 20000).size();
    QVERIFY(received >= wanted);
    auto *bar = terminal->widget<QProgressBar>("sendFileProgressBar");
    // Turns the bar's fraction back into bytes, so the test does not depend on the bar's unit.
    const qint64 shown = qint64(double(bar->value()) / bar->maximum() * double(size));
    // At 4 MiB, a bar with a maximum of INT_MAX counting plain bytes would read as 6 MiB and miss
    // by 2 MiB. A bar of 100 steps would still stand at 0. The 512 KiB allow for data under way
    // between terminal and reader.
    QVERIFY2(qAbs(shown - received) < (512 << 10),
             qPrintable(QStringLiteral("bar at %1 bytes, %2 received").arg(shown).arg(received)));
    // Cancelled here, as sending the remaining gigabytes would prove nothing more.
    terminal->click("sendFileBtn");
    QVERIFY(!bar->isVisible());
}

// The terminal's last chunk stays in the port's buffer while the other end
// does not read: the transfer is not over, and closing the port after it
// ends loses nothing.
void TestSerialSend::endsWhenThePortHasWrittenAll()
{
    const QByteArray content = numbered(6000);
    QVERIFY(terminal->open(pty->slavePath));
    // The filler takes up the line's room before the terminal sends, so the file's bytes have to
    // wait behind it. Its length is needed later to tell the two apart.
    const qsizetype filler = pty->fillFromSlave();
    terminal->widget<QLineEdit>("sendFileEdit")->setText(writeFile("tail.bin", content));
    terminal->click("sendFileBtn");
    QTest::qWait(300);
    auto *sendFile = terminal->widget<QPushButton>("sendFileBtn");
    // By now the 6000 bytes may all have been read from the file. If that counted as the end, the
    // button would already say "Send File", and closing the port could lose the tail.
    QCOMPARE(sendFile->text(), QStringLiteral("Cancel Sending"));
    QVERIFY(terminal->widget<QProgressBar>("sendFileProgressBar")->isVisible());

    // Reading makes room, and the terminal can then write the rest while QTRY_COMPARE runs the
    // event loop.
    QByteArray got = pty->readWaiting();
    QTRY_COMPARE(sendFile->text(), QStringLiteral("Send File"));
    // Closed as soon as the transfer reports its end. What is still missing is read after that, so
    // a tail dropped on closing would show as a short result.
    terminal->click("openCloseButton");
    got += pty->read(filler + content.size() - got.size());
    QCOMPARE(got.size(), filler + content.size());
    QCOMPARE(got.left(filler), QByteArray(filler, 'x'));
    QCOMPARE(got.mid(filler), content);
    QCOMPARE(terminal->messages, QStringList());
}

// The column exists says whether a path is entered; the path itself names no file. A message comes
// for the file type when sending by hand, while the text type and automatic sending stay silent.
void TestSerialSend::reportsAFileThatCannotBeSent_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("autoSendType");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("missing, file type") << true << 1 << false << QStringList{"File open failed."};
    QTest::newRow("missing, text type") << true << 0 << false << QStringList();
    QTest::newRow("missing, automatic") << true << 1 << true << QStringList();
    QTest::newRow("no path, file type") << false << 1 << false
                                       << QStringList{"Please select the file you want to send."};
    QTest::newRow("no path, text type") << false << 0 << false << QStringList();
}

void TestSerialSend::reportsAFileThatCannotBeSent()
{
    QFETCH(bool, exists);
    QFETCH(int, autoSendType);
    QFETCH(bool, automatic);
    QFETCH(QStringList, messages);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->widget<QComboBox>("autoSendTypeComboBox")->setCurrentIndex(autoSendType);
    if (exists)
        terminal->widget<QLineEdit>("sendFileEdit")->setText(dir->filePath("no-such-file.bin"));
    if (automatic) {
        terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("50"));
        terminal->click("autoSendCheckBox");
        QVERIFY(terminal->timer("autoSendTimer")->isActive());
        // The timer starts in spite of the bad path. The attempt to send at a tick fails and
        // unchecks "Auto".
        QTRY_VERIFY(!terminal->widget<QCheckBox>("autoSendCheckBox")->isChecked());
    } else {
        terminal->click("sendFileBtn");
    }
    // Gives a late or repeated message time to arrive before the list is compared.
    QTest::qWait(100);
    QCOMPARE(terminal->messages, messages);
    QVERIFY(!terminal->widget<QProgressBar>("sendFileProgressBar")->isVisible());
    QVERIFY(terminal->widget<QPushButton>("sendFileBtn")->isEnabled());
    QCOMPARE(terminal->widget<QPushButton>("sendFileBtn")->text(), QStringLiteral("Send File"));
    QCOMPARE(pty->readFor(50), QByteArray());
}

PTY_TEST_MAIN(TestSerialSend)
#include "tst_serialsend.moc"
