// The terminal's port settings and receive box, against a pseudo-terminal.
#include "tests/support/ptypair.h"
#include "terminaldriver.h"

#include "serialterm/portbox.h"
#include "serialterm/serialport.h"
#include "serialterm/serialtext.h"

#include <QFileInfo>
#include <QScrollBar>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Each case gets a fresh pseudo-terminal and a fresh window. Most open the slave end through the
// window, write to the master as the board would, and wait for the text to show in the receive
// box.
class TestSerialReceive : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAndClosesWithTheLed();
    void showsReceivedBytes_data();
    void showsReceivedBytes();
    void switchingToHexKeepsAHeldLineEnd();
    void readsOnReadyReadWhenEventDriven();
    void pauseDropsData();
    void autoClearActsOnlyOnAppendedLines();
    void keepsAtMost800Lines();
    void breaksEndlessLines_data();
    void breaksEndlessLines();
    void appliesSettings_data();
    void appliesSettings();
    void typingANameClosesThePort();
    void saysWhyThePortDoesNotOpen_data();
    void saysWhyThePortDoesNotOpen();
    void listsPortsPresentWhenTheListOpens();
    void closesWhenTheOtherEndGoesAway();
    void keepsReceivingWhileHidden();
    void enterPressesNoButton();

private:
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestSerialReceive::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
}

void TestSerialReceive::cleanup()
{
    // A message box that appeared at any time during the case fails it here, and its text is
    // printed.
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    // The window goes first, so that it lets go of its port while the other end still exists and
    // does not take the teardown for a lost device.
    terminal.reset();
    pty.reset();
}

void TestSerialReceive::opensAndClosesWithTheLed()
{
    QVERIFY(!terminal->ledOn());
    QVERIFY(terminal->open(pty->slavePath));
    // Polling is the default mode, so an open port goes with a running read timer.
    QVERIFY(terminal->timer("readTimer")->isActive());
    terminal->click("openCloseButton");
    QVERIFY(!terminal->ledOn());
    QVERIFY(!terminal->timer("readTimer")->isActive());

    // A port that cannot be opened: no message box, LED off, and the next
    // click tries again.
    QVERIFY(!terminal->open(QStringLiteral("/nonexistent/tty")));
    terminal->click("openCloseButton");
    QVERIFY(!terminal->ledOn());
    QVERIFY(terminal->open(pty->slavePath));
}

void TestSerialReceive::showsReceivedBytes_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QString>("shown");
    // The length is passed because the zero byte would otherwise end the array after the A.
    const QList<QByteArray> withZero{QByteArray("A\0B", 3)};
    QTest::newRow("text") << false << QList<QByteArray>{"AB"} << "AB";
    QTest::newRow("hex") << true << QList<QByteArray>{"AB"} << "41 42";
    // Spaces stand between the bytes of one read, not between reads: "AB" gives "41 42", "C" gives
    // "43", and together they show as "41 4243".
    QTest::newRow("hex, reads stand together") << true << QList<QByteArray>{"AB", "C"} << "41 4243";
    QTest::newRow("text, zero byte left out") << false << withZero << "AB";
    QTest::newRow("hex, zero byte shown") << true << withZero << "41 00 42";
    QTest::newRow("text, FF") << false << QList<QByteArray>{"\xff"} << QString(QChar(0xFF));
    QTest::newRow("hex, FF") << true << QList<QByteArray>{"\xff"} << "FF";
    QTest::newRow("text, line ends") << false << QList<QByteArray>{"one\r\ntwo\n", "three"} << "one\ntwo\nthree";
    // The return at the end of a read is held back. The line feed that starts the second read
    // completes the first pair into one line break; the second return becomes a break when "three"
    // follows without a line feed.
    QTest::newRow("text, CR LF split across reads") << false << QList<QByteArray>{"one\r", "\ntwo\r", "three"}
                                                    << "one\ntwo\nthree";
}

void TestSerialReceive::showsReceivedBytes()
{
    QFETCH(bool, hex);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QString, shown);
    terminal->useOldDisplay();
    terminal->setChecked("displayHEXCheckBox", hex);
    QVERIFY(terminal->open(pty->slavePath));
    for (const QByteArray &bytes : reads) {
        const QString before = terminal->received();
        pty->write(bytes);
        QTRY_VERIFY(terminal->received() != before);
    }
    QCOMPARE(terminal->received(), shown);
}

// A carriage return that ended a text read waits for a possible line feed;
// switching to hex then must not lose it.
void TestSerialReceive::switchingToHexKeepsAHeldLineEnd()
{
    terminal->useOldDisplay();
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("one\r");
    QTRY_COMPARE(terminal->received(), QStringLiteral("one"));
    terminal->setChecked("displayHEXCheckBox", true);
    pty->write("\n");
    QTRY_VERIFY(terminal->received() != QStringLiteral("one"));
    QCOMPARE(terminal->received(), QStringLiteral("one0D 0A"));
}

void TestSerialReceive::readsOnReadyReadWhenEventDriven()
{
    // Index 1 selects the event-driven mode, in which the read timer stays off and arriving data
    // itself triggers the read. It is chosen before the port is opened.
    terminal->widget<QComboBox>("queryModeBox")->setCurrentIndex(1);
    QVERIFY(terminal->open(pty->slavePath));
    QVERIFY(!terminal->timer("readTimer")->isActive());
    pty->write("event");
    QTRY_COMPARE(terminal->received(), QStringLiteral("event"));
}

void TestSerialReceive::pauseDropsData()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("pauseRecvCheckBox", true);
    pty->write("dropped");
    // Gives the window time to read and discard the bytes while paused. Had they been left in the
    // buffer, they would show up in front of "kept" and fail the exact comparison below.
    QTest::qWait(200);
    QCOMPARE(terminal->received(), QString());
    terminal->setChecked("pauseRecvCheckBox", false);
    pty->write("kept");
    QTRY_COMPARE(terminal->received(), QStringLiteral("kept"));
}

void TestSerialReceive::autoClearActsOnlyOnAppendedLines()
{
    QVERIFY(terminal->open(pty->slavePath));
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + QByteArray::number(i) + "\n";
    pty->write(lines);
    QTRY_VERIFY(terminal->received().endsWith("line 99\n"));
    const QScrollBar *bar = terminal->recvEdit()->verticalScrollBar();
    // Makes sure the box holds more than fits in its view and has scrolled before automatic
    // clearing is switched on.
    QTRY_VERIFY(bar->value() > bar->minimum());

    terminal->setChecked("autoCleanRecvEditCheckBox", true);
    pty->write("more\n");
    QTRY_VERIFY(terminal->received().endsWith("more\n"));
    // Leaves time for a late clearing, so that finding the first line still there means received
    // data does not trigger one.
    QTest::qWait(100);
    QVERIFY(terminal->received().startsWith("line 0\n"));

    // An echo line is appended: now the box is cleared.
    terminal->setChecked("showBackCheckBox", true);
    terminal->typeSend(QStringLiteral("hi"));
    terminal->click("sendButton");
    QCOMPARE(pty->read(2), QByteArray("hi"));
    // The echo line is gone together with the older text, so the box is empty rather than left
    // with "hi".
    QCOMPARE(terminal->received(), QString());
}

void TestSerialReceive::keepsAtMost800Lines()
{
    QVERIFY(terminal->open(pty->slavePath));
    auto lines = [](int from, int to) {
        QByteArray bytes;
        for (int i = from; i < to; ++i)
            bytes += "line " + QByteArray::number(i) + "\n";
        return bytes;
    };
    const QTextDocument *document = terminal->recvEdit()->document();
    // A burst of more lines than the box keeps, then lines one by one: the
    // box holds the newest 800 either way.
    pty->write(lines(0, 3000));
    QTRY_VERIFY(terminal->received().endsWith("line 2999\n"));
    QCOMPARE(document->blockCount(), 800);
    // The final line feed leaves an empty last block, which counts towards the 800. That leaves
    // 799 lines of text, 2201 to 2999.
    QCOMPARE(document->firstBlock().text(), QStringLiteral("line 2201"));
    // Sends ten small batches and runs the event loop after each, so the limit is also tested with
    // text added little by little. The window of 799 lines moves on by 100, from 2201 to 2301.
    for (int i = 3000; i < 3100; i += 10) {
        pty->write(lines(i, i + 10));
        QTest::qWait(10);
    }
    QTRY_VERIFY(terminal->received().endsWith("line 3099\n"));
    QCOMPARE(document->blockCount(), 800);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("line 2301"));
}

void TestSerialReceive::breaksEndlessLines_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<char>("lineEnd");
    QTest::addColumn<bool>("oldDisplay");
    QTest::newRow("no line breaks") << false << '\0' << false;
    QTest::newRow("no line breaks, old display") << false << '\0' << true;
    QTest::newRow("carriage returns only") << false << '\r' << true;
    QTest::newRow("hex") << true << '\0' << false;
}

// Data without line feeds (a wrong baud rate, progress lines) must not grow
// one line without bound; what is shown stays complete and in order.
void TestSerialReceive::breaksEndlessLines()
{
    QFETCH(bool, hex);
    QFETCH(char, lineEnd);
    QFETCH(bool, oldDisplay);
    if (oldDisplay)
        terminal->useOldDisplay();
    terminal->setChecked("displayHEXCheckBox", hex);
    QVERIFY(terminal->open(pty->slavePath));
    QByteArray data;
    for (int i = 0; i < 30000; ++i)
        data += (lineEnd && i % 3000 == 2999) ? lineEnd : char('a' + i % 26);
    for (int at = 0; at < data.size(); at += 7000) {
        pty->write(data.mid(at, 7000));
        QTest::qWait(50);
    }
    QString expected = hex ? textToHex(QString::fromLatin1(data)) : QString::fromLatin1(data);
    expected.remove('\r').remove(' ');
    QTRY_COMPARE(terminal->received().remove('\n').remove(' ').size(), expected.size());
    QCOMPARE(terminal->received().remove('\n').remove(' '), expected);
    for (QTextBlock block = terminal->recvEdit()->document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY(block.length() <= SerialPortDialog::maxLineLength + 1);
}

void TestSerialReceive::appliesSettings_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<tcflag_t>("mask");
    QTest::addColumn<tcflag_t>("flags");
    QTest::addColumn<speed_t>("speed");
    // A mask of zero makes the flag check pass whatever the flags are, so the baud rate rows test
    // the speed alone. The other rows also expect the speed to remain at 115200.
    QTest::newRow("baud, open") << "baudRateBox" << 3 << true << tcflag_t(0) << tcflag_t(0) << speed_t(B9600);
    QTest::newRow("baud, closed") << "baudRateBox" << 0 << false << tcflag_t(0) << tcflag_t(0) << speed_t(B1200);
    // A pseudo-terminal keeps 8 data bits and drops the parity enable bit,
    // so of parity only odd against even shows.
    QTest::newRow("odd parity") << "parityBox" << 1 << true << tcflag_t(PARODD) << tcflag_t(PARODD) << speed_t(B115200);
    QTest::newRow("odd parity, closed") << "parityBox" << 1 << false << tcflag_t(PARODD) << tcflag_t(PARODD)
                                        << speed_t(B115200);
    QTest::newRow("2 stop bits") << "stopBitsBox" << 1 << true << tcflag_t(CSTOPB) << tcflag_t(CSTOPB)
                                 << speed_t(B115200);
}

// What the user picks reaches the device at once while the port is open,
// and at the next opening while it is closed.
void TestSerialReceive::appliesSettings()
{
    QFETCH(QString, box);
    QFETCH(int, index);
    QFETCH(bool, whileOpen);
    QFETCH(tcflag_t, mask);
    QFETCH(tcflag_t, flags);
    QFETCH(speed_t, speed);
    if (whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    auto *combo = terminal->widget<QComboBox>(box.toLatin1().constData());
    combo->setFocus();
    combo->setCurrentIndex(index);
    if (!whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    // Changing a setting on an open port must not close it.
    QVERIFY(terminal->ledOn());
    const termios settings = pty->slaveSettings();
    // The mask picks out the bits a row is about, so other control flags of the pseudo-terminal do
    // not matter.
    QCOMPARE(settings.c_cflag & mask, flags);
    QCOMPARE(cfgetospeed(&settings), speed);
}

void TestSerialReceive::typingANameClosesThePort()
{
    QVERIFY(terminal->open(pty->slavePath));
    QLineEdit *name = terminal->widget<QComboBox>("portBox")->lineEdit();
    // Puts the cursor at the end without selecting, so that the X is added to the name instead of
    // replacing it.
    name->end(false);
    QTest::keyClick(name, Qt::Key_X);
    QVERIFY(!terminal->ledOn());
    pty->write("unseen");
    QTest::qWait(100);
    // Restores the right name, which by itself must not open the port again; that takes a click.
    QTest::keyClick(name, Qt::Key_Backspace);
    QVERIFY(!terminal->ledOn());
    terminal->click("openCloseButton");
    QVERIFY(terminal->ledOn());
    pty->write("seen");
    QTRY_VERIFY(terminal->received().endsWith("seen"));
}

// What stands in the way apart from the name itself: nothing, another opener of the same device,
// or missing access rights.
enum class Obstacle { None, HeldByAnother, NoRights };
// Lets the enum travel through the test data table, whose cells are stored by meta type.
Q_DECLARE_METATYPE(Obstacle)

void TestSerialReceive::saysWhyThePortDoesNotOpen_data()
{
    QTest::addColumn<QString>("name"); // empty: the pseudo-terminal
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such device") << "ttyNoSuchPort9" << Obstacle::None << "there is no such port.";
    QTest::newRow("no such path") << "/nonexistent/tty" << Obstacle::None << "there is no such port.";
    QTest::newRow("markup in the name") << "/nonexistent/<b>x</b>&amp;" << Obstacle::None
                                        << "there is no such port.";
    // The data function runs before init() has made the pseudo-terminal, so its path is not known
    // here; the empty name is replaced in the test.
    QTest::newRow("busy") << QString() << Obstacle::HeldByAnother
                          << "the port is busy; another program is using it.";
    // One call of arg() fills both places marked %1 with the group's name.
    QTest::newRow("no rights") << QString() << Obstacle::NoRights
                               << "permission denied. Join the group %1, which owns the device (sudo usermod -aG %1 "
                                  "$USER), then log in again.";
}

// One red line in the receive box says why, with the name as typed and shown
// as text; the LED stays off.
void TestSerialReceive::saysWhyThePortDoesNotOpen()
{
    QFETCH(QString, name);
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    if (name.isEmpty())
        name = pty->slavePath;
    // Made for each row but opened just for the busy one, where it holds the device while the
    // window tries.
    SerialPort holder(pty->slavePath, SerialPort::Settings(), SerialPort::Polling);
    if (obstacle == Obstacle::HeldByAnother)
        QVERIFY(holder.open());
    const QByteArray path = QFile::encodeName(pty->slavePath);
    const bool root = geteuid() == 0;
    if (obstacle == Obstacle::NoRights) {
        // The device belongs to this user: take the rights away. Root is let
        // in anyway, so it tries as nobody, on a device of a group of users.
        QCOMPARE(chmod(path.constData(), root ? 0600 : 0), 0);
        if (root)
            QCOMPARE(chown(path.constData(), 0, 65534), 0);
        const QString group = QFileInfo(pty->slavePath).group();
        // A device of the group root gets the short message, without the advice to join the group.
        reason = group == QLatin1String("root") ? QStringLiteral("permission denied.") : reason.arg(group);
        // Changes the effective user alone, so the process can become root again below. It comes
        // after chmod and chown, which need root's rights.
        if (root)
            QCOMPARE(seteuid(65534), 0);
    }
    // The result is kept and checked further down, because a failing check returns at once and
    // would leave the process without its rights and the device without its mode.
    const bool opened = terminal->open(name);
    if (obstacle == Obstacle::NoRights) {
        if (root)
            QCOMPARE(seteuid(0), 0);
        // Gives the owner reading and writing back, which the second opening at the end of the
        // test needs.
        chmod(path.constData(), 0620);
    }
    QVERIFY(!opened);
    QCOMPARE(terminal->received(), "The port " + name + " cannot be opened: " + reason + "\n");
    QTextCursor cursor(terminal->recvEdit()->document()->firstBlock());
    // The format a cursor reports is that of the character before it, so it has to step over the
    // first character of the line.
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));

    // Once the way is free the port opens, and what comes starts on a line
    // of its own.
    holder.close();
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("fine");
    QTRY_VERIFY(terminal->received().endsWith(QStringLiteral("\nfine")));
}

// The list is read again whenever it is opened, leaving what the user typed
// and the open port alone.
void TestSerialReceive::listsPortsPresentWhenTheListOpens()
{
    auto *box = terminal->widget<PortBox>("portBox");
    QStringList present;
    // The lister reads the list by reference, so a change to it below shows the next time the box
    // is opened.
    box->setPortLister([&present] { return present; });
    QVERIFY(terminal->open(pty->slavePath));
    const auto listAfterOpening = [box] {
        // Alt and Down open a combo box's list from the keyboard, the moment at which the ports
        // are looked up.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names.append(box->itemText(i));
        box->hidePopup();
        return names;
    };
    // With no ports present, the first four entries are taken as the fixed ones; the last
    // comparison of the lists shows that there are no others.
    const QStringList fixed = listAfterOpening().mid(0, 4);

    // One port is new and the other is already among the fixed entries. Only the new one may be
    // added, so five entries are expected and not six.
    present = QStringList{QStringLiteral("ttyUSB7"), fixed.at(1)};
    QCOMPARE(listAfterOpening(), fixed + QStringList{QStringLiteral("ttyUSB7")});
    present.clear();
    QCOMPARE(listAfterOpening(), fixed);
    QCOMPARE(box->currentText(), pty->slavePath);
    QVERIFY(terminal->ledOn());
    pty->write("still open");
    QTRY_COMPARE(terminal->received(), QStringLiteral("still open"));
}

void TestSerialReceive::closesWhenTheOtherEndGoesAway()
{
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("before");
    QTRY_COMPARE(terminal->received(), QStringLiteral("before"));
    pty->closeMaster();
    QTRY_VERIFY(!terminal->ledOn());
    QVERIFY(!terminal->timer("readTimer")->isActive());
    // Time for a second report of the loss to appear, if there were one; the count of three lines
    // below rules it out.
    QTest::qWait(100);
    // The board comes back on another port: its output starts on a line of
    // its own, in the box's own colour rather than the warning's.
    PtyPair again;
    QVERIFY(terminal->open(again.slavePath));
    again.write("after");
    QTRY_VERIFY(terminal->received().endsWith(QStringLiteral("after")));
    const QStringList lines = terminal->received().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("before"));
    // Named as typed, not by the device's short name.
    QCOMPARE(lines.at(1), "The port " + pty->slavePath + " is no longer available and has been closed.");
    QCOMPARE(lines.at(2), QStringLiteral("after"));
    QTextCursor cursor(terminal->recvEdit()->document());
    // At the end of the document the cursor reports the format of the last character, which
    // belongs to "after".
    cursor.movePosition(QTextCursor::End);
    QCOMPARE(cursor.charFormat().foreground().color(), terminal->recvEdit()->palette().text().color());
    // The window stays usable.
    terminal->click("clearRecvEditBoxBtn");
    QCOMPARE(terminal->received(), QString());
}

void TestSerialReceive::keepsReceivingWhileHidden()
{
    QVERIFY(terminal->open(pty->slavePath));
    // Closing hides the window but leaves the port open, so the LED is still lit when the window
    // comes back.
    terminal->dialog.close();
    QVERIFY(!terminal->dialog.isVisible());
    pty->write("while hidden");
    QTest::qWait(200);
    terminal->dialog.show();
    QTRY_COMPARE(terminal->received(), QStringLiteral("while hidden"));
    QVERIFY(terminal->ledOn());
}

void TestSerialReceive::enterPressesNoButton()
{
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("kept");
    QTRY_COMPARE(terminal->received(), QStringLiteral("kept"));
    QLineEdit *name = terminal->widget<QComboBox>("portBox")->lineEdit();
    // In a QDialog, Return in a line edit can press a default button. Both line edits are tried;
    // the text still being there and the window still being visible show that neither clearing nor
    // closing was set off.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    auto *path = terminal->widget<QLineEdit>("sendFileEdit");
    path->setFocus();
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(terminal->received(), QStringLiteral("kept"));
    QVERIFY(terminal->dialog.isVisible());
}

PTY_TEST_MAIN(TestSerialReceive)
#include "tst_serialreceive.moc"
