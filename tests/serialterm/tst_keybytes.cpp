// The bytes the terminal sends for each key in terminal mode, and for pasted
// text.
#include "serialterm/keybytes.h"

#include <QTest>

Q_DECLARE_METATYPE(LineEnding)

class TestKeyBytes : public QObject
{
    Q_OBJECT
private slots:
    void keyBytes_data();
    void keyBytes();
    void pastedBytes_data();
    void pastedBytes();
};

void TestKeyBytes::keyBytes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const LineEnding cr = LineEnding::Cr;
    QTest::newRow("Enter, CR") << int(Qt::Key_Return) << none << "\r" << cr << QByteArray("\r");
    QTest::newRow("Enter, CR LF") << int(Qt::Key_Return) << none << "\r" << LineEnding::CrLf
                                  << QByteArray("\r\n");
    QTest::newRow("Enter, LF") << int(Qt::Key_Return) << none << "\r" << LineEnding::Lf << QByteArray("\n");
    QTest::newRow("keypad Enter, CR LF") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                         << "\r" << LineEnding::CrLf << QByteArray("\r\n");
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\r"
                                 << cr << QByteArray("\r");
    // X11 gives Backspace the text BS, which a Linux console does not erase with.
    QTest::newRow("Backspace is DEL") << int(Qt::Key_Backspace) << none << "\b" << cr << QByteArray("\x7f");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << cr << QByteArray("\t");
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << cr
                               << QByteArray("\x1b[Z");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << cr << QByteArray("\x1b");
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "" << cr << QByteArray("\x1b[A");
    QTest::newRow("Down") << int(Qt::Key_Down) << none << "" << cr << QByteArray("\x1b[B");
    QTest::newRow("Right") << int(Qt::Key_Right) << none << "" << cr << QByteArray("\x1b[C");
    QTest::newRow("Left") << int(Qt::Key_Left) << none << "" << cr << QByteArray("\x1b[D");
    QTest::newRow("keypad Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "" << cr
                                 << QByteArray("\x1b[D");
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << cr << QByteArray("\x1b[H");
    QTest::newRow("End") << int(Qt::Key_End) << none << "" << cr << QByteArray("\x1b[F");
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << "" << cr << QByteArray("\x1b[2~");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << cr << QByteArray("\x1b[3~");
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << "" << cr << QByteArray("\x1b[5~");
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << "" << cr << QByteArray("\x1b[6~");
    const QList<QByteArray> functionKeys = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                            "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                            "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    for (int i = 0; i < functionKeys.size(); ++i)
        QTest::addRow("F%d", i + 1) << int(Qt::Key_F1 + i) << none << "" << cr << functionKeys.at(i);
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "a" << cr << QByteArray("\x01");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "\x03" << cr << QByteArray("\x03");
    QTest::newRow("Ctrl+D, no text") << int(Qt::Key_D) << ctrl << "" << cr << QByteArray("\x04");
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << "z" << cr << QByteArray("\x1a");
    QTest::newRow("Ctrl+Shift+U") << int(Qt::Key_U) << (ctrl | Qt::ShiftModifier) << "U" << cr
                                  << QByteArray("\x15");
    QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << ctrl << "[" << cr << QByteArray("\x1b");
    QTest::newRow("Ctrl+\\") << int(Qt::Key_Backslash) << ctrl << "\\" << cr << QByteArray("\x1c");
    QTest::newRow("Ctrl+]") << int(Qt::Key_BracketRight) << ctrl << "]" << cr << QByteArray("\x1d");
    QTest::newRow("Ctrl+^") << int(Qt::Key_AsciiCircum) << ctrl << "^" << cr << QByteArray("\x1e");
    QTest::newRow("Ctrl+_") << int(Qt::Key_Underscore) << ctrl << "_" << cr << QByteArray("\x1f");
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << ctrl << " " << cr << QByteArray(1, '\0');
    QTest::newRow("Ctrl+@") << int(Qt::Key_At) << ctrl << "@" << cr << QByteArray(1, '\0');
    QTest::newRow("Ctrl+digit types the digit") << int(Qt::Key_1) << ctrl << "1" << cr << QByteArray("1");
    QTest::newRow("letter") << int(Qt::Key_L) << none << "l" << cr << QByteArray("l");
    QTest::newRow("capital") << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "L" << cr
                             << QByteArray("L");
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << cr << QByteArray(" ");
    QTest::newRow("umlaut in UTF-8") << int(Qt::Key_Adiaeresis) << none << "ä" << cr
                                     << QByteArray("\xc3\xa4");
    QTest::newRow("euro sign in UTF-8")
        << int(Qt::Key_unknown) << none << "€" << cr << QByteArray("\xe2\x82\xac");
    QTest::newRow("Alt+b sends ESC b")
        << int(Qt::Key_B) << Qt::KeyboardModifiers(Qt::AltModifier) << "b" << cr << QByteArray("\033b");
    QTest::newRow("AltGr as Ctrl+Alt types its text")
        << int(Qt::Key_E) << (ctrl | Qt::AltModifier) << "€" << cr << QByteArray("\xe2\x82\xac");
    QTest::newRow("lone Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << cr
                                << QByteArray();
    QTest::newRow("lone Ctrl") << int(Qt::Key_Control) << ctrl << "" << cr << QByteArray();
    QTest::newRow("key without text") << int(Qt::Key_Print) << none << "" << cr << QByteArray();
}

void TestKeyBytes::keyBytes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, bytes);
    QCOMPARE(::keyBytes(key, modifiers, text, ending), bytes);
}

void TestKeyBytes::pastedBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one line") << "ls -l" << LineEnding::Cr << QByteArray("ls -l");
    QTest::newRow("LF to CR") << "a\nb\n" << LineEnding::Cr << QByteArray("a\rb\r");
    QTest::newRow("CR LF to CR") << "a\r\nb" << LineEnding::Cr << QByteArray("a\rb");
    QTest::newRow("CR LF kept") << "a\r\nb" << LineEnding::CrLf << QByteArray("a\r\nb");
    QTest::newRow("LF to CR LF") << "a\nb" << LineEnding::CrLf << QByteArray("a\r\nb");
    QTest::newRow("lone CR to LF") << "a\rb" << LineEnding::Lf << QByteArray("a\nb");
    QTest::newRow("blank line kept") << "a\n\nb" << LineEnding::CrLf << QByteArray("a\r\n\r\nb");
    QTest::newRow("UTF-8") << "ä\n€" << LineEnding::Lf << QByteArray("\xc3\xa4\n\xe2\x82\xac");
    QTest::newRow("empty") << "" << LineEnding::Cr << QByteArray();
}

void TestKeyBytes::pastedBytes()
{
    QFETCH(QString, text);
    QFETCH(LineEnding, ending);
    QFETCH(QByteArray, bytes);
    QCOMPARE(::pastedBytes(text, ending), bytes);
}

QTEST_GUILESS_MAIN(TestKeyBytes)
#include "tst_keybytes.moc"
