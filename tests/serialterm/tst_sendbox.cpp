// Keys of the send box: Enter sends as "Send" does, Shift+Enter breaks the
// line, Up and Down walk the texts sent before.
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include <QTextLayout>

#include <memory>

class TestSendBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterSends_data();
    void enterSends();
    void shiftEnterBreaksTheLine();
    void enterWithThePortClosed();
    void recallsSentTexts();
    void upAndDownMoveBetweenLinesFirst();
    void wrappedLineCountsAsLines();
    void keysDoNothingWhileAutoSends();

private:
    void sendByEnter(const QString &text);
    void shiftEnter() { QTest::keyClick(terminal->sendEdit(), Qt::Key_Return, Qt::ShiftModifier); }
    void up() { QTest::keyClick(terminal->sendEdit(), Qt::Key_Up); }
    void down() { QTest::keyClick(terminal->sendEdit(), Qt::Key_Down); }
    QString box() const { return terminal->sendEdit()->toPlainText(); }

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestSendBox::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
}

void TestSendBox::cleanup()
{
    terminal.reset();
    pty.reset();
}

void TestSendBox::sendByEnter(const QString &text)
{
    terminal->typeSend(text);
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    const QByteArray bytes = text.toLatin1();
    QCOMPARE(pty->read(bytes.size()), bytes);
}

void TestSendBox::enterSends_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("lineEnd");
    QTest::addColumn<bool>("autoClear");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QString>("left");
    QTest::newRow("text") << false << false << false << "version" << QByteArray("version") << "Send: version"
                          << "version";
    // Enter's line end, CR unless chosen otherwise, as in terminal mode.
    QTest::newRow("text, line end") << false << true << false << "version" << QByteArray("version\r")
                                    << "Send: version"
                                    << "version";
    QTest::newRow("hex") << true << false << false << "68 69" << QByteArray("hi") << "Send: 68 69"
                         << "68 69";
    QTest::newRow("auto clear") << false << false << true << "reset" << QByteArray("reset") << "Send: reset"
                                << "";
}

void TestSendBox::enterSends()
{
    QFETCH(bool, hex);
    QFETCH(bool, lineEnd);
    QFETCH(bool, autoClear);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, echo);
    QFETCH(QString, left);
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("showBackCheckBox", true);
    terminal->setChecked("sendHEXCheckBox", hex);
    terminal->setChecked("autoAddReturnCheckBox", lineEnd);
    terminal->setChecked("autoClearSendEditCheckBox", autoClear);
    terminal->typeSend(typed);
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    QCOMPARE(pty->read(sent.size()), sent);
    QCOMPARE(pty->readFor(50), QByteArray());
    QCOMPARE(terminal->received().trimmed(), echo);
    QCOMPARE(box(), left);
    QCOMPARE(terminal->messages, QStringList());
}

void TestSendBox::shiftEnterBreaksTheLine()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->typeSend(QStringLiteral("setenv a 1"));
    shiftEnter();
    QTest::keyClicks(terminal->sendEdit(), QStringLiteral("saveenv"));
    QCOMPARE(box(), QStringLiteral("setenv a 1\nsaveenv"));
    QCOMPARE(terminal->sendEdit()->document()->blockCount(), 2);
    QCOMPARE(pty->readFor(100), QByteArray());
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    // The line break goes out as Enter sends it in terminal mode.
    QCOMPARE(pty->read(18), QByteArray("setenv a 1\rsaveenv"));
    auto *enterBox = terminal->widget<QComboBox>("enterKeyBox");
    enterBox->setCurrentIndex(enterBox->findText("CR LF"));
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    QCOMPARE(pty->read(19), QByteArray("setenv a 1\r\nsaveenv"));
}

// As a click of "Send" does.
void TestSendBox::enterWithThePortClosed()
{
    terminal->typeSend(QStringLiteral("abc"));
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    QTRY_COMPARE(terminal->messages, QStringList{QStringLiteral("Please open the serial port.")});
    QCOMPARE(box(), QStringLiteral("abc"));
}

void TestSendBox::recallsSentTexts()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("autoClearSendEditCheckBox", true);
    sendByEnter(QStringLiteral("one"));
    sendByEnter(QStringLiteral("two"));
    sendByEnter(QStringLiteral("two"));
    // A click of "Send" counts as well.
    terminal->typeSend(QStringLiteral("three"));
    terminal->click("sendButton");
    QCOMPARE(pty->read(5), QByteArray("three"));

    QTest::keyClicks(terminal->sendEdit(), QStringLiteral("fo"));
    QStringList shown;
    for (auto step : {&TestSendBox::up, &TestSendBox::up, &TestSendBox::up, &TestSendBox::up,
                      &TestSendBox::down, &TestSendBox::down, &TestSendBox::down, &TestSendBox::down}) {
        (this->*step)();
        shown << box();
    }
    QCOMPARE(shown, (QStringList{"three", "two", "one", "one", "two", "three", "fo", "fo"}));
    // The recalled text is edited and sent like a typed one.
    up();
    QTest::keyClicks(terminal->sendEdit(), QStringLiteral("!"));
    QCOMPARE(box(), QStringLiteral("three!"));
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    QCOMPARE(pty->read(6), QByteArray("three!"));
    up();
    QCOMPARE(box(), QStringLiteral("three!"));
}

// In a box of several lines Up and Down move the cursor until it stands on
// the first or last line.
void TestSendBox::upAndDownMoveBetweenLinesFirst()
{
    QVERIFY(terminal->open(pty->slavePath));
    sendByEnter(QStringLiteral("older"));
    terminal->typeSend(QStringLiteral("a"));
    shiftEnter();
    QTest::keyClicks(terminal->sendEdit(), QStringLiteral("b"));
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    QCOMPARE(pty->read(3), QByteArray("a\rb"));

    terminal->sendEdit()->clear();
    up();
    QCOMPARE(box(), QStringLiteral("a\nb"));
    QCOMPARE(terminal->sendEdit()->textCursor().blockNumber(), 1);
    up();
    QCOMPARE(box(), QStringLiteral("a\nb"));
    QCOMPARE(terminal->sendEdit()->textCursor().blockNumber(), 0);
    up();
    QCOMPARE(box(), QStringLiteral("older"));
    down();
    QCOMPARE(box(), QStringLiteral("a\nb"));
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Home, Qt::ControlModifier);
    down();
    QCOMPARE(box(), QStringLiteral("a\nb"));
    QCOMPARE(terminal->sendEdit()->textCursor().blockNumber(), 1);
    down();
    QCOMPARE(box(), QString());
}

// A long line the box wraps is several lines to Up and Down, as it is to
// the eye.
void TestSendBox::wrappedLineCountsAsLines()
{
    QVERIFY(terminal->open(pty->slavePath));
    sendByEnter(QStringLiteral("older"));
    const QString longLine = QStringLiteral("setenv bootargs ").repeated(20);
    terminal->typeSend(longLine);
    const QTextLayout *layout = terminal->sendEdit()->textCursor().block().layout();
    QVERIFY(layout->lineCount() > 2);
    const int end = terminal->sendEdit()->textCursor().position();
    up();
    QCOMPARE(box(), longLine);
    QVERIFY(terminal->sendEdit()->textCursor().position() < end);
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Home, Qt::ControlModifier);
    up();
    QCOMPARE(box(), QStringLiteral("older"));
    down();
    QCOMPARE(box(), longLine);
}

// The box is locked while "Auto" repeats it; its keys must not send or
// recall anything behind the timer's back.
void TestSendBox::keysDoNothingWhileAutoSends()
{
    QVERIFY(terminal->open(pty->slavePath));
    sendByEnter(QStringLiteral("older"));
    terminal->typeSend(QStringLiteral("ping"));
    terminal->type(terminal->widget<QComboBox>("autoSendComboBox")->lineEdit(), QStringLiteral("100000"));
    terminal->click("autoSendCheckBox");
    QVERIFY(terminal->timer("autoSendTimer")->isActive());
    QVERIFY(!terminal->sendEdit()->isEnabled());
    QTest::keyClick(terminal->sendEdit(), Qt::Key_Return);
    up();
    QCOMPARE(pty->readFor(200), QByteArray());
    QCOMPARE(box(), QStringLiteral("ping"));
    terminal->click("autoSendCheckBox");
    QVERIFY(terminal->sendEdit()->isEnabled());
}

PTY_TEST_MAIN(TestSendBox)
#include "tst_sendbox.moc"
