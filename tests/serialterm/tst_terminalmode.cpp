// Terminal mode: keys typed in the receive box go to the port as a terminal
// sends them, checked on the other end of a pseudo-terminal.
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QSignalSpy>
#include <QTranslator>

#include <memory>

class TestTerminalMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendsTypedKeys_data();
    void sendsTypedKeys();
    void keysBeatTheWindowsShortcuts();
    void sendsComposedText();
    void keyboardLeavesAndReturns();
    void keysDoNothingWhenOff_data();
    void keysDoNothingWhenOff();
    void copiesAndPastes();
    void dropsKeysForAClosedPort();
    void showsChineseTexts();

private:
    void activate();
    void enterTerminalMode(int enterKeyIndex = -1);
    void typeText(const QString &text);

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestTerminalMode::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
}

void TestTerminalMode::cleanup()
{
    terminal.reset();
    pty.reset();
}

void TestTerminalMode::activate()
{
    terminal->dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal->dialog));
}

void TestTerminalMode::enterTerminalMode(int enterKeyIndex)
{
    // -1 leaves the box as the window starts with it.
    if (enterKeyIndex >= 0)
        terminal->widget<QComboBox>("enterKeyBox")->setCurrentIndex(enterKeyIndex);
    terminal->setChecked("terminalModeCheckBox", true);
}

// Characters outside Latin-1 have no key of QTest's, so they come as keys
// that carry their text, as from a keyboard layout that has them.
void TestTerminalMode::typeText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(terminal->receiveView(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, terminal->receiveView(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
}

void TestTerminalMode::sendsTypedKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("enterKeyIndex");
    QTest::addColumn<QByteArray>("bytes");
    const QKeySequence enter(Qt::Key_Return);
    QTest::newRow("ls Enter, CR by default") << "ls" << enter << -1 << QByteArray("ls\r");
    QTest::newRow("ls Enter, CR LF") << "ls" << enter << 1 << QByteArray("ls\r\n");
    QTest::newRow("ls Enter, LF") << "ls" << enter << 2 << QByteArray("ls\n");
    QTest::newRow("keypad Enter, CR LF")
        << "" << QKeySequence(Qt::KeypadModifier | Qt::Key_Enter) << 1 << QByteArray("\r\n");
    QTest::newRow("Backspace") << "x" << QKeySequence(Qt::Key_Backspace) << 0 << QByteArray("x\x7f");
    QTest::newRow("Tab keeps the focus")
        << "pri" << QKeySequence(Qt::Key_Tab, Qt::Key_Tab) << 0 << QByteArray("pri\t\t");
    QTest::newRow("Shift+Tab keeps the focus")
        << "" << QKeySequence(Qt::SHIFT | Qt::Key_Backtab) << 0 << QByteArray("\x1b[Z");
    QTest::newRow("arrows") << "" << QKeySequence(Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left) << 0
                            << QByteArray("\x1b[A\x1b[B\x1b[C\x1b[D");
    QTest::newRow("Ctrl+C") << "" << QKeySequence(Qt::CTRL | Qt::Key_C) << 0 << QByteArray("\x03");
    QTest::newRow("Ctrl+D") << "" << QKeySequence(Qt::CTRL | Qt::Key_D) << 0 << QByteArray("\x04");
    QTest::newRow("Ctrl+A, Ctrl+E") << "" << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_E) << 0
                                    << QByteArray("\x01\x05");
    QTest::newRow("UTF-8") << "ä€" << QKeySequence() << 0 << QByteArray("\xc3\xa4\xe2\x82\xac");
    QTest::newRow("F1") << "" << QKeySequence(Qt::Key_F1) << 0 << QByteArray("\x1bOP");
    QTest::newRow("Delete") << "" << QKeySequence(Qt::Key_Delete) << 0 << QByteArray("\x1b[3~");
    // A dialog closes on Escape; in terminal mode the key is the board's.
    QTest::newRow("Escape keeps the window") << "" << QKeySequence(Qt::Key_Escape) << 0 << QByteArray("\x1b");
}

void TestTerminalMode::sendsTypedKeys()
{
    QFETCH(QString, text);
    QFETCH(QKeySequence, keys);
    QFETCH(int, enterKeyIndex);
    QFETCH(QByteArray, bytes);
    activate();
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("=> ");
    QTRY_COMPARE(terminal->received(), QStringLiteral("=> "));
    enterTerminalMode(enterKeyIndex);
    // The screen takes over from the box, with what the board printed.
    QCOMPARE(QApplication::focusWidget(), terminal->screenView());
    // A screen holds no blanks at the ends of its lines.
    QCOMPARE(terminal->screenText(), QStringLiteral("=>"));

    typeText(text);
    QTest::keySequence(terminal->screenView(), keys);
    QCOMPARE(pty->read(bytes.size()), bytes);
    QCOMPARE(pty->readFor(50), QByteArray());
    // Nothing shows until the board echoes it.
    QCOMPARE(terminal->screenText(), QStringLiteral("=>"));
    QCOMPARE(QApplication::focusWidget(), terminal->screenView());
    QVERIFY(terminal->dialog.isVisible());
    QCOMPARE(terminal->messages, QStringList());
}

// A shortcut of the window on a key the board needs gets no say in terminal
// mode; keys the terminal does not send still reach it.
void TestTerminalMode::keysBeatTheWindowsShortcuts()
{
    activate();
    QAction boardKeys, otherKey;
    boardKeys.setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_F1)});
    otherKey.setShortcut(QKeySequence(Qt::Key_Pause));
    terminal->dialog.addAction(&boardKeys);
    terminal->dialog.addAction(&otherKey);
    QSignalSpy boardKeysTriggered(&boardKeys, &QAction::triggered);
    QSignalSpy otherKeyTriggered(&otherKey, &QAction::triggered);
    QVERIFY(terminal->open(pty->slavePath));
    enterTerminalMode();
    QTest::keySequence(terminal->receiveView(), QKeySequence(Qt::CTRL | Qt::Key_D, QKeyCombination(Qt::Key_F1)));
    QCOMPARE(pty->read(4), QByteArray("\x04\x1bOP"));
    QCOMPARE(boardKeysTriggered.size(), 0);
    QTest::keyClick(terminal->receiveView(), Qt::Key_Pause);
    QCOMPARE(otherKeyTriggered.size(), 1);
    QCOMPARE(pty->readFor(50), QByteArray());
}

// Text composed by an input method (Chinese, for one) comes in one piece.
void TestTerminalMode::sendsComposedText()
{
    QVERIFY(terminal->open(pty->slavePath));
    enterTerminalMode();
    QVERIFY(terminal->receiveView()->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(terminal->receiveView(), &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(terminal->receiveView(), &committed);
    const QByteArray utf8 = QStringLiteral("中文").toUtf8();
    QCOMPARE(pty->read(utf8.size()), utf8);
    QCOMPARE(pty->readFor(50), QByteArray());
    QCOMPARE(terminal->screenText(), QString());
}

// Tab is the board's (completion) while the screen takes keys; Ctrl+Tab and
// Ctrl+Shift+Tab move the focus on and back, so that someone working with
// the keyboard alone is not held in the screen. Tab brings them back.
void TestTerminalMode::keyboardLeavesAndReturns()
{
    activate();
    QVERIFY(terminal->open(pty->slavePath));
    enterTerminalMode(0);
    QWidget *screen = terminal->screenView();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        screen->setFocus();
        QCOMPARE(QApplication::focusWidget(), screen);
        QTest::keyClick(screen, modifiers.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab,
                        modifiers);
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != screen);
        QVERIFY(QApplication::focusWidget()->window() == &terminal->dialog);
    }
    for (int presses = 0; presses < 60 && QApplication::focusWidget() != screen; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen);
    QCOMPARE(pty->readFor(100), QByteArray());
}

void TestTerminalMode::keysDoNothingWhenOff_data()
{
    QTest::addColumn<bool>("onBefore");
    QTest::newRow("never on") << false;
    QTest::newRow("on, then off") << true;
}

void TestTerminalMode::keysDoNothingWhenOff()
{
    QFETCH(bool, onBefore);
    activate();
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("login: ");
    QTRY_COMPARE(terminal->received(), QStringLiteral("login: "));
    const QString styleSheet = terminal->recvEdit()->styleSheet();
    const Qt::FocusPolicy focusPolicy = terminal->recvEdit()->focusPolicy();
    if (onBefore) {
        enterTerminalMode();
        terminal->setChecked("terminalModeCheckBox", false);
    }
    QVERIFY(!terminal->widget<QCheckBox>("terminalModeCheckBox")->isChecked());
    QCOMPARE(terminal->recvEdit()->styleSheet(), styleSheet);
    QCOMPARE(terminal->recvEdit()->focusPolicy(), focusPolicy);

    terminal->recvEdit()->setFocus();
    QTest::keyClicks(terminal->recvEdit(), QStringLiteral("root"));
    QTest::keySequence(terminal->recvEdit(),
                       QKeySequence(QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Backspace),
                                    Qt::CTRL | Qt::Key_C));
    QCOMPARE(pty->readFor(200), QByteArray());
    QCOMPARE(terminal->received(), QStringLiteral("login: "));
    // As before terminal mode, Tab leaves the receive box.
    QTest::keyClick(terminal->recvEdit(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != terminal->recvEdit());
    QCOMPARE(pty->readFor(50), QByteArray());
}

void TestTerminalMode::copiesAndPastes()
{
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("bootcmd=run distro");
    QTRY_COMPARE(terminal->received(), QStringLiteral("bootcmd=run distro"));
    enterTerminalMode(1);
    terminal->screenView()->selectAll();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(terminal->receiveView(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bootcmd=run distro"));
    QCOMPARE(pty->readFor(50), QByteArray());

    QGuiApplication::clipboard()->setText(QStringLiteral("setenv a 1\nsetenv b ä\r\nboot\n"));
    QTest::keyClick(terminal->receiveView(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    const QByteArray pasted("setenv a 1\r\nsetenv b \xc3\xa4\r\nboot\r\n");
    QCOMPARE(pty->read(pasted.size()), pasted);
    QCOMPARE(pty->readFor(50), QByteArray());
    QCOMPARE(terminal->screenText(), QStringLiteral("bootcmd=run distro"));
}

// No message box per key: one grey line for the burst, and the keys go out
// once the port is open.
void TestTerminalMode::dropsKeysForAClosedPort()
{
    enterTerminalMode();
    typeText(QStringLiteral("help"));
    QTest::keyClick(terminal->receiveView(), Qt::Key_Return);
    const QString hint = QStringLiteral("Terminal: the port is closed; typed keys are not sent.");
    QCOMPARE(terminal->received().trimmed(), hint);
    // The screen is the board's; the hint shows under it.
    QCOMPARE(terminal->widget<QLabel>("screenNoteLabel")->text(), hint);
    QCOMPARE(terminal->screenText(), QString());
    QTest::qWait(100);
    QCOMPARE(terminal->messages, QStringList());

    QVERIFY(terminal->open(pty->slavePath));
    typeText(QStringLiteral("help"));
    QTest::keyClick(terminal->receiveView(), Qt::Key_Return);
    QCOMPARE(pty->read(5), QByteArray("help\r"));
    QCOMPARE(terminal->received().trimmed(), hint);
}

// After a change of language, on the open window as on its tool tips.
void TestTerminalMode::showsChineseTexts()
{
    enterTerminalMode();
    QTranslator translator;
    QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
    QApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(terminal->widget<QCheckBox>("terminalModeCheckBox")->text(), QStringLiteral("终端模式"));
    QVERIFY(terminal->receiveView()->toolTip().startsWith(QStringLiteral("终端模式：")));
    QTest::keyClick(terminal->receiveView(), Qt::Key_A);
    QCOMPARE(terminal->received().trimmed(), QStringLiteral("终端: 串口未打开，输入的按键未发送。"));
    QApplication::removeTranslator(&translator);
}

PTY_TEST_MAIN(TestTerminalMode)
#include "tst_terminalmode.moc"
