// The receive box's renderer on a text box of its own: what received bytes
// look like once written, and the lines it reports as finished.
#include "serialterm/terminalrenderer.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <cmath>

namespace {
constexpr int maxLine = 2000;

QTextCharFormat formatAt(const QTextDocument *document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(position + 1); // the format of the character before
    return cursor.charFormat();
}
}

class TestTerminalRenderer : public QObject
{
    Q_OBJECT
private slots:
    void showsTheLine_data();
    void showsTheLine();
    void formatsRuns_data();
    void formatsRuns();
    void coloursReadOnTheDesktopsBase_data();
    void coloursReadOnTheDesktopsBase();
    void stampsEachLineWithItsFirstByte_data();
    void stampsEachLineWithItsFirstByte();
    void reportsFinishedLinesAsShown();
    void takesUpLinesWrittenByOthers();
};

void TestTerminalRenderer::showsTheLine_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("interpreting");
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QString>("shown");
    auto row = [](const char *name, const QList<QByteArray> &reads, const QString &shown, bool utf8 = true,
                  bool interpreting = true) {
        QTest::newRow(name) << utf8 << interpreting << reads << shown;
    };
    row("progress bar", {"10%\r20%\r100%\n"}, "100%\n");
    row("progress bar over reads", {"10%\r", "20%", "\r100%\n"}, "100%\n");
    row("shorter text after CR", {"long line\rab\n"}, "abng line\n");
    row("backspace overwrites", {"abc\b\bX"}, "aXc");
    row("backspace at the start stays", {"\b\bab"}, "ab");
    row("BS space BS", {"abc\b \b"}, "ab ");
    row("erase to the end", {"hello\r\x1b[Kbye"}, "bye");
    row("erase the whole line", {"hello\x1b[2K\rok"}, "ok");
    row("erase to the cursor", {"hello\b\b\x1b[1K"}, "    o");
    row("erase, then write past it", {"abc\x1b[2Kd"}, "   d");
    row("earlier lines stay", {"one\ntwo\rT\x1b[K"}, "one\nT");
    row("CR LF", {"a\r\nb\r", "\nc"}, "a\nb\nc");
    row("nothing raw", {"\x1b[1;31mred\x1b[0m \x1b]0;title\a\x1b[?25l\x1b[2J\x1b[H\x1b", "[", "0m."},
        "red .");
    row("bell and zero dropped", {QByteArray("a\a\0b", 4)}, "ab");
    row("UTF-8", {"\xe2\x9c\x93 \xe6\x97\xa5"}, QString::fromUtf8("✓ 日"));
    row("UTF-8 split across reads", {"\xe2", "\x9c", "\x93 ok"}, QString::fromUtf8("✓ ok"));
    row("invalid UTF-8",
        {"a\xff"
         "b\xc3"},
        "a\uFFFDb"); // an unfinished sequence waits
    row("Latin-1", {"\xe9t\xe9"}, QString::fromLatin1("\xe9t\xe9"), false);
    row("Latin-1, C1 controls dropped",
        {"a\x9b"
         "31mb\x85"},
        "a31mb", false);
    row("long line broken", {QByteArray(maxLine + 500, 'x')},
        QString(maxLine, 'x') + '\n' + QString(500, 'x'));
    row("long line broken at a blank", {QByteArray(maxLine - 1, 'x') + "y zz"},
        QString(maxLine - 1, 'x') + "y\nzz");
    row("not interpreting: CR ends a line", {"a\rb\r", "\nc\x1b[K"}, "a\nb\nc\x1b[K", true, false);
}

void TestTerminalRenderer::showsTheLine()
{
    QFETCH(bool, utf8);
    QFETCH(bool, interpreting);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QString, shown);
    QPlainTextEdit edit;
    TerminalRenderer renderer(&edit, maxLine);
    renderer.setUtf8(utf8);
    renderer.setInterpreting(interpreting);
    renderer.setTimestamps(!interpreting); // the renderer is only used so then
    for (const QByteArray &bytes : reads)
        renderer.receive(bytes);
    QString text = edit.toPlainText();
    if (!interpreting)
        text.remove(
            QRegularExpression(QStringLiteral("^\\[[0-9:.]+\\] "), QRegularExpression::MultilineOption));
    QCOMPARE(text, shown);
}

void TestTerminalRenderer::formatsRuns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");
    QTest::addColumn<QColor>("foreground"); // invalid: the box's own
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("bold");
    const QColor none;
    QTest::newRow("green") << QByteArray("[\x1b[32m  OK  \x1b[0m] Started") << 3
                           << TerminalRenderer::paletteColour(2) << none << false;
    QTest::newRow("after a reset") << QByteArray("[\x1b[32m  OK  \x1b[0m] Started") << 10 << none << none
                                   << false;
    QTest::newRow("bold red") << QByteArray("\x1b[1;31mE") << 0 << TerminalRenderer::paletteColour(1) << none
                              << true;
    QTest::newRow("bright on blue") << QByteArray("\x1b[93;44mx") << 0 << TerminalRenderer::paletteColour(11)
                                    << TerminalRenderer::paletteColour(4) << false;
    QTest::newRow("256 colours") << QByteArray("\x1b[38;5;196mx") << 0 << QColor(255, 0, 0) << none << false;
    QTest::newRow("true colour") << QByteArray("\x1b[48;2;1;2;3mx") << 0 << none << QColor(1, 2, 3) << false;
    QTest::newRow("inverse") << QByteArray("\x1b[7mx") << 0 << QColor(Qt::white) << QColor(Qt::black)
                             << false;
    QTest::newRow("overwritten in another colour")
        << QByteArray("\x1b[31mabc\r\x1b[34mX") << 0 << TerminalRenderer::paletteColour(4) << none << false;
    QTest::newRow("not overwritten keeps its colour")
        << QByteArray("\x1b[31mabc\r\x1b[34mX") << 1 << TerminalRenderer::paletteColour(1) << none << false;
}

void TestTerminalRenderer::formatsRuns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(bool, bold);
    QPlainTextEdit edit;
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    edit.setPalette(palette);
    TerminalRenderer renderer(&edit, maxLine);
    renderer.receive(bytes);
    const QTextCharFormat format = formatAt(edit.document(), at);
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), foreground.isValid());
    if (foreground.isValid())
        QCOMPARE(format.foreground().color(), foreground);
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), background.isValid());
    if (background.isValid())
        QCOMPARE(format.background().color(), background);
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
}

void TestTerminalRenderer::coloursReadOnTheDesktopsBase_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("base");
    QTest::newRow("light") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("dark") << QColor(232, 232, 232) << QColor(34, 34, 36);
    QTest::newRow("black") << QColor(Qt::white) << QColor(Qt::black);
}

// The board's sixteen colours as text on the desktop's base colour, light
// or dark: each but the one of the base's own kind (black on a dark base,
// bright white on a light one) stands out from it as large text must (a
// contrast of 3:1 at least), and the line view draws the one for its base.
void TestTerminalRenderer::coloursReadOnTheDesktopsBase()
{
    QFETCH(QColor, text);
    QFETCH(QColor, base);
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const int own = base.lightnessF() < 0.5 ? 0 : 15;
    for (int index = 0; index < 16; ++index) {
        if (index == own)
            continue;
        const qreal a = luminance(TerminalRenderer::paletteColour(index, base));
        const qreal b = luminance(base);
        const qreal contrast = (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
        QVERIFY2(contrast >= 3.0, qPrintable(QString("colour %1: %2:1").arg(index).arg(contrast, 0, 'f', 2)));
    }
    QPlainTextEdit edit;
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    edit.setPalette(palette);
    TerminalRenderer renderer(&edit, maxLine);
    renderer.receive("\x1b[34;45mx");
    const QTextCharFormat format = formatAt(edit.document(), 0);
    QCOMPARE(format.foreground().color(), TerminalRenderer::paletteColour(4, base));
    QCOMPARE(format.background().color(), TerminalRenderer::paletteColour(5, base));
}

void TestTerminalRenderer::stampsEachLineWithItsFirstByte_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("interpreting");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << false << true << "[10:00:01.001] ab\n[10:00:02.002] cd";
    QTest::newRow("text, plain") << false << false << "[10:00:01.001] ab\n[10:00:02.002] cd";
    QTest::newRow("hex") << true << true
                         << "[10:00:01.001] 61 0A\n[10:00:02.002] 62 0A\n[10:00:02.002] 63 64";
}

// "a" and a line end arrive at one time, "b", the next line end and "cd"
// at another: each line has the time of its first byte.
void TestTerminalRenderer::stampsEachLineWithItsFirstByte()
{
    QFETCH(bool, hex);
    QFETCH(bool, interpreting);
    QFETCH(QString, shown);
    QPlainTextEdit edit;
    TerminalRenderer renderer(&edit, maxLine);
    renderer.setInterpreting(interpreting);
    renderer.setTimestamps(true);
    const QDate day(2026, 5, 4);
    const QDateTime first(day, QTime(10, 0, 1, 1));
    const QDateTime second(day, QTime(10, 0, 2, 2));
    if (hex) {
        renderer.receiveHex("a\n", first);
        renderer.receiveHex("b\ncd", second);
    } else {
        renderer.receive("a", first);
        renderer.receive("b\r\ncd", second);
        edit.clear();
        renderer.receive("a", first);
        renderer.receive("b\n", first);
        renderer.receive("cd", second);
    }
    QCOMPARE(edit.toPlainText(), shown);
    const QTextCharFormat stamp = formatAt(edit.document(), 0);
    QCOMPARE(stamp.foreground().color(), QColor(0x80, 0x80, 0x80));
}

void TestTerminalRenderer::reportsFinishedLinesAsShown()
{
    QPlainTextEdit edit;
    TerminalRenderer renderer(&edit, 10);
    renderer.setTimestamps(true);
    QSignalSpy finished(&renderer, &TerminalRenderer::lineFinished);
    const QDateTime first = QDateTime::currentDateTime().addSecs(-5);
    const QDateTime later = first.addSecs(1);
    renderer.receive("\x1b[32m10%\r", first);
    renderer.receive("100%\x1b[0m\r\nabc\b\bX\x1b[K\n", later);
    renderer.receive("\n0123456789AB", later);
    QCOMPARE(finished.size(), 4);
    const QList<QPair<QString, QDateTime>> expected{
        {"100%", first}, {"aX", later}, {"", later}, {"0123456789", later}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(finished.at(i).at(0).toString(), expected.at(i).first);
        QCOMPARE(finished.at(i).at(1).toDateTime(), expected.at(i).second);
    }
}

// An echo line or a warning appended by the dialog ends the line being
// written; what comes next starts a line of its own, and "Clear" in the
// middle of a line leaves nothing of it behind.
void TestTerminalRenderer::takesUpLinesWrittenByOthers()
{
    QPlainTextEdit edit;
    TerminalRenderer renderer(&edit, maxLine);
    renderer.receive("before");
    edit.appendHtml(QStringLiteral("<font color=gray>Send: hi</font><br>"));
    renderer.receive("after\rA");
    QCOMPARE(edit.toPlainText(), QStringLiteral("before\nSend: hi\nAfter"));
    edit.clear();
    renderer.receive("\bnew");
    QCOMPARE(edit.toPlainText(), QStringLiteral("new"));
}

QTEST_MAIN(TestTerminalRenderer)
#include "tst_terminalrenderer.moc"
