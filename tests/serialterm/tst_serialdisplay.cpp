// The receive box as a line terminal, against a pseudo-terminal: decoding,
// colour codes and line editing, time stamps, and a view that stays where
// the user put it while data comes in.
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include "serialterm/terminalrenderer.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

class TestSerialDisplay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsLikeALineTerminal_data();
    void showsLikeALineTerminal();
    void keepsViewAndSelection_data();
    void keepsViewAndSelection();
    void followsNewLinesAtTheBottom();
    void stampsLines_data();
    void stampsLines();
    void keepsAsManyLinesAsAsked();

private:
    // Writes lines first..last-1 ("line <n>") in pieces, and waits for the
    // last to show.
    void writeLines(int first, int last);
    QString topLineText() const;

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestSerialDisplay::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
}

void TestSerialDisplay::cleanup()
{
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    pty.reset();
}

void TestSerialDisplay::writeLines(int first, int last)
{
    constexpr int perWrite = 500;
    for (int from = first; from < last; from += perWrite) {
        QByteArray bytes;
        for (int i = from; i < qMin(last, from + perWrite); ++i)
            bytes += "line " + QByteArray::number(i) + "\n";
        pty->write(bytes);
        QTRY_VERIFY(
            terminal->received().endsWith("line " + QString::number(qMin(last, from + perWrite) - 1) + "\n"));
    }
}

QString TestSerialDisplay::topLineText() const
{
    return terminal->recvEdit()->cursorForPosition(QPoint(0, 0)).block().text();
}

void TestSerialDisplay::showsLikeALineTerminal_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QString>("shown");
    // A character of the text and the colour it has (invalid: the box's own).
    QTest::addColumn<int>("probe");
    QTest::addColumn<QColor>("colour");
    const QColor own;
    QTest::newRow("UTF-8 split across writes")
        << "UTF-8" << QList<QByteArray>{"caf\xc3", "\xa9 \xe2\x9c", "\x93"} << QString::fromUtf8("café ✓")
        << 3 << own;
    QTest::newRow("Latin-1") << "Latin-1" << QList<QByteArray>{"caf\xe9"} << QString::fromUtf8("café") << 3
                             << own;
    QTest::newRow("boot log in colour")
        << "UTF-8" << QList<QByteArray>{"[\x1b[0;32m  OK  \x1b[0m] Started \x1b[1;39mudev\x1b[0m.\r\n"}
        << "[  OK  ] Started udev.\n"
        << 3 << TerminalRenderer::paletteColour(2);
    QTest::newRow("colour reset") << "UTF-8" << QList<QByteArray>{"\x1b[31mE\x1b[0m ok"} << "E ok" << 2
                                  << own;
    QTest::newRow("progress bar") << "UTF-8" << QList<QByteArray>{"10%\r20%\r", "100%\n"} << "100%\n"
                                  << 0 << own;
    QTest::newRow("backspaces") << "UTF-8" << QList<QByteArray>{"abc\b\bX"} << "aXc" << 1 << own;
    QTest::newRow("erase to the end")
        << "UTF-8" << QList<QByteArray>{"loading...\r\x1b[Kdone"} << "done" << 0 << own;
    QTest::newRow("erase the line") << "UTF-8" << QList<QByteArray>{"loading...\x1b[2K\rdone"} << "done" << 0
                                    << own;
    QTest::newRow("sequence split across writes")
        << "UTF-8" << QList<QByteArray>{"a\x1b", "[3", "4mb\x1b]0;ti", "tle\a\x1b[?25lc"} << "abc" << 1
        << TerminalRenderer::paletteColour(4);
}

void TestSerialDisplay::showsLikeALineTerminal()
{
    QFETCH(QString, encoding);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QString, shown);
    QFETCH(int, probe);
    QFETCH(QColor, colour);
    auto *encodingBox = terminal->widget<QComboBox>("encodingBox");
    encodingBox->setCurrentIndex(encodingBox->findText(encoding));
    QVERIFY(terminal->widget<QCheckBox>("ansiCheckBox")->isChecked());
    QVERIFY(terminal->open(pty->slavePath));
    // Each write read on its own: a write that ends inside a sequence or a
    // character shows nothing yet, so wait for the terminal to have looked
    // at the port twice.
    QSignalSpy polls(terminal->timer("readTimer"), &QTimer::timeout);
    for (const QByteArray &bytes : reads) {
        pty->write(bytes);
        polls.clear();
        QTRY_VERIFY(polls.size() >= 2);
    }
    QTRY_COMPARE(terminal->received(), shown);
    for (const char *raw : {"\x1b", "[0m", "[3", "]0;"})
        QVERIFY(!terminal->received().contains(QLatin1String(raw)));
    QTextCursor cursor(terminal->recvEdit()->document());
    cursor.setPosition(probe + 1);
    const QTextCharFormat format = cursor.charFormat();
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), colour.isValid());
    if (colour.isValid())
        QCOMPARE(format.foreground().color(), colour);
}

void TestSerialDisplay::keepsViewAndSelection_data()
{
    QTest::addColumn<int>("scrollback");
    QTest::addColumn<int>("selected"); // the line selected and scrolled to the top
    QTest::addColumn<int>("incoming");
    QTest::addColumn<bool>("oldDisplay");
    QTest::newRow("all lines kept") << 20000 << 50 << 10000 << false;
    QTest::newRow("oldest lines dropped") << 800 << 600 << 300 << false;
    QTest::newRow("old display, all lines kept") << 20000 << 50 << 10000 << true;
    QTest::newRow("old display, oldest lines dropped") << 800 << 600 << 300 << true;
}

// The user scrolled up and selected a line to copy; data keeps coming. The
// view shows the same text and the selection holds the same line, also
// when lines before them are dropped.
void TestSerialDisplay::keepsViewAndSelection()
{
    QFETCH(int, scrollback);
    QFETCH(int, selected);
    QFETCH(int, incoming);
    QFETCH(bool, oldDisplay);
    if (oldDisplay)
        terminal->useOldDisplay();
    terminal->widget<QSpinBox>("scrollbackBox")->setValue(scrollback);
    QVERIFY(terminal->open(pty->slavePath));
    writeLines(0, 800);
    QPlainTextEdit *edit = terminal->recvEdit();
    QScrollBar *bar = edit->verticalScrollBar();
    const int firstShown = edit->document()->firstBlock().text().mid(5).toInt();
    bar->setValue(selected - firstShown);
    QTRY_COMPARE(topLineText(), "line " + QString::number(selected));
    QTextCursor selection(edit->document()->findBlockByNumber(selected - firstShown + 1));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);
    const QString selectedText = "line " + QString::number(selected + 1);
    QCOMPARE(edit->textCursor().selectedText(), selectedText);

    writeLines(800, 800 + incoming);
    QCOMPARE(edit->textCursor().selectedText(), selectedText);
    QCOMPARE(topLineText(), "line " + QString::number(selected));
    QVERIFY(bar->value() < bar->maximum());
}

void TestSerialDisplay::followsNewLinesAtTheBottom()
{
    QVERIFY(terminal->open(pty->slavePath));
    writeLines(0, 2000);
    QScrollBar *bar = terminal->recvEdit()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    pty->write("\x1b[32mlast\x1b[0m");
    QTRY_VERIFY(terminal->received().endsWith("last"));
    QCOMPARE(bar->value(), bar->maximum());
}

void TestSerialDisplay::stampsLines_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("colours");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("text") << false << true << QStringList{"boot", "ok", "pro"};
    // Without colours a lone carriage return ends a line, as it always did.
    QTest::newRow("text, colours off") << false << false << QStringList{"boot", "", "ok", "\x1b[1mpro"};
    QTest::newRow("hex") << true << true
                         << QStringList{"62 6F 6F 74 0D 0A", "0D 6F 6B 0D 0A", "1B 5B 31 6D 70 72 6F"};
}

void TestSerialDisplay::stampsLines()
{
    QFETCH(bool, hex);
    QFETCH(bool, colours);
    QFETCH(QStringList, lines);
    terminal->setChecked("timestampCheckBox", true);
    terminal->setChecked("ansiCheckBox", colours);
    terminal->setChecked("displayHEXCheckBox", hex);
    QVERIFY(terminal->open(pty->slavePath));
    const QTime before = QTime::currentTime();
    pty->write("boot\r\n\rok\r\n\x1b[1mpro");
    QTRY_VERIFY(terminal->received().endsWith(lines.last()));
    const QTime after = QTime::currentTime();
    const QStringList shown = terminal->received().split('\n');
    QCOMPARE(shown.size(), lines.size());
    static const QRegularExpression stamped(
        QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] (.*)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = stamped.match(shown.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(shown.at(i)));
        QCOMPARE(match.captured(2), lines.at(i));
        const QTime at = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY(at >= before.addMSecs(-1) && at <= after);
    }
}

void TestSerialDisplay::keepsAsManyLinesAsAsked()
{
    auto *box = terminal->widget<QSpinBox>("scrollbackBox");
    QCOMPARE(box->value(), 800);
    QCOMPARE(terminal->recvEdit()->maximumBlockCount(), 800);
    box->setValue(100);
    QVERIFY(terminal->open(pty->slavePath));
    writeLines(0, 300);
    QCOMPARE(terminal->recvEdit()->document()->blockCount(), 100);
    QCOMPARE(terminal->recvEdit()->document()->firstBlock().text(), QStringLiteral("line 201"));
}

PTY_TEST_MAIN(TestSerialDisplay)
#include "tst_serialdisplay.moc"
