// The terminal parser: received text in, pieces for a line display out.
#include "serialterm/terminalparser.h"

#include <QTest>

namespace {
QString colourName(const TerminalColour &c)
{
    if (c.kind == TerminalColour::Rgb)
        return QStringLiteral("#%1").arg(c.value, 6, 16, QLatin1Char('0'));
    return QString::number(c.value);
}

// Pieces written down compactly: text in its style as "<fg:1 bold>text"
// (plain when the style is the default one), controls as <CR>, <LF>, <BS>,
// <K0>..<K2>.
QString describe(const QList<TerminalPiece> &pieces)
{
    QString out;
    for (const TerminalPiece &piece : pieces) {
        switch (piece.kind) {
        case TerminalPiece::Text: {
            QStringList attributes;
            const TerminalStyle &s = piece.style;
            if (s.foreground.kind != TerminalColour::Default)
                attributes << "fg:" + colourName(s.foreground);
            if (s.background.kind != TerminalColour::Default)
                attributes << "bg:" + colourName(s.background);
            const std::pair<bool, const char *> flags[] = {{s.bold, "bold"},
                                                           {s.faint, "faint"},
                                                           {s.italic, "italic"},
                                                           {s.underline, "underline"},
                                                           {s.inverse, "inverse"}};
            for (const auto &[on, name] : flags) {
                if (on)
                    attributes << QString::fromLatin1(name);
            }
            if (!attributes.isEmpty())
                out += '<' + attributes.join(' ') + '>';
            out += piece.text;
            break;
        }
        case TerminalPiece::CarriageReturn: out += "<CR>"; break;
        case TerminalPiece::LineFeed: out += "<LF>"; break;
        case TerminalPiece::Backspace: out += "<BS>"; break;
        case TerminalPiece::EraseInLine: out += QStringLiteral("<K%1>").arg(piece.erase); break;
        }
    }
    return out;
}

// Pieces of one feed that the next continues: text of one style that a
// split cut in two is joined again.
QList<TerminalPiece> feedAll(TerminalParser &parser, const QStringList &chunks)
{
    QList<TerminalPiece> all;
    for (const QString &chunk : chunks) {
        for (const TerminalPiece &piece : parser.feed(chunk)) {
            if (piece.kind == TerminalPiece::Text && !all.isEmpty() && all.last().kind == TerminalPiece::Text
                && all.last().style == piece.style)
                all.last().text += piece.text;
            else
                all.append(piece);
        }
    }
    return all;
}
}

class TestTerminalParser : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void everySplitGivesTheSamePieces_data() { pieces_data(); }
    void everySplitGivesTheSamePieces();
    void unendedSequencesAreGivenUp();
    void resetForgetsStyleAndSequence();
};

void TestTerminalParser::pieces_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("expected");
    const QString esc(QChar(0x1B));
    auto row = [](const char *name, const QStringList &chunks, const QString &expected) {
        QTest::newRow(name) << chunks << expected;
    };
    row("plain text", {"hello world"}, "hello world");
    row("line ends", {"a\r\nb\n"}, "a<CR><LF>b<LF>");
    row("progress bar", {"10%\r20%\r100%\n"}, "10%<CR>20%<CR>100%<LF>");
    row("backspace", {"abc\b\bX"}, "abc<BS><BS>X");
    row("tab kept, other controls dropped",
        {QString("a\tb\a\x01"
                 "c")
         + QChar(0) + "d" + QChar(0x7F) + QChar(0x9B)},
        "a\tbcd");
    row("erase in line", {"a" + esc + "[Kb" + esc + "[0Kc" + esc + "[1Kd" + esc + "[2K"},
        "a<K0>b<K0>c<K1>d<K2>");
    row("erase with an unknown mode is dropped", {esc + "[3Kx"}, "x");
    row("foreground and reset", {esc + "[31mred" + esc + "[0m plain"}, "<fg:1>red plain");
    row("empty parameters reset", {esc + "[1;32mok" + esc + "[m."}, "<fg:2 bold>ok.");
    row("bright and background", {esc + "[91;104mx" + esc + "[39;49my"}, "<fg:9 bg:12>xy");
    row("background 40-47", {esc + "[47mx"}, "<bg:7>x");
    row("attributes on and off", {esc + "[1;2;3;4;7mA" + esc + "[22mB" + esc + "[23;24mC" + esc + "[27mD"},
        "<bold faint italic underline inverse>A<italic underline inverse>B<inverse>CD");
    row("256 colours", {esc + "[38;5;208;48;5;17mx"}, "<fg:208 bg:17>x");
    row("true colour", {esc + "[38;2;255;128;0mx"}, "<fg:#ff8000>x");
    row("true colour clamped", {esc + "[48;2;300;-1;7mx"}, "x"); // '-' makes it a private form
    row("true colour and more", {esc + "[38;2;1;2;3;1mx"}, "<fg:#010203 bold>x");
    row("extended colour cut short", {esc + "[38;5mx"}, "x");
    row("colon parameters", {esc + "[38:5:196mx"}, "<fg:196>x");
    row("cursor moves dropped", {"a" + esc + "[2J" + esc + "[H" + esc + "[10;20Hb" + esc + "[3Ac"}, "abc");
    row("private modes dropped", {esc + "[?25l" + esc + "[?1049hx" + esc + "[?2004l"}, "x");
    row("private forms of K and m dropped", {"a" + esc + "[?2K" + esc + "[>4;1mb"}, "ab");
    row("window title with BEL", {esc + "]0;user@board: ~\ax"}, "x");
    row("window title with ST", {esc + "]2;title" + esc + "\\x"}, "x");
    row("short escapes", {esc + "7a" + esc + "8" + esc + "=b" + esc + ">" + esc + "Mc"}, "abc");
    row("charset selection", {esc + "(Ba" + esc + ")0b" + esc + "#8c"}, "abc");
    row("device control string", {esc + "Pq#0;2;0;0;0\n#1~-" + esc + "\\x"}, "x");
    row("full reset clears the style", {esc + "[31mr" + esc + "cx"}, "<fg:1>rx");
    row("bare ESC before a line end", {"a" + esc + "\r\nb"}, "a<CR><LF>b");
    row("bare ESC before non-ASCII", {"a" + esc + QString::fromUtf8("é")}, QString::fromUtf8("aé"));
    row("ESC ESC", {esc + esc + "[31mx"}, "<fg:1>x");
    row("CSI broken by a line feed", {esc + "[12\nx"}, "<LF>x");
    row("sequence split across feeds", {"a" + esc, "[3", "1m", "b"}, "a<fg:1>b");
    row("title split across feeds", {esc + "]0;ti", "tle", "\a", "x"}, "x");
    row("ST split across feeds", {esc + "]0;t" + esc, "\\x"}, "x");
    row("same style joins runs", {esc + "[31ma" + esc + "[31mb" + esc + "[1;22mc"}, "<fg:1>abc");
    row("UTF-8 text", {QString::fromUtf8("→ ✓ 日本")}, QString::fromUtf8("→ ✓ 日本"));
    row("huge parameter", {esc + "[99999999999999999999mx"}, "x");
}

void TestTerminalParser::pieces()
{
    QFETCH(QStringList, chunks);
    QFETCH(QString, expected);
    TerminalParser parser;
    QCOMPARE(describe(feedAll(parser, chunks)), expected);
}

// A read may end anywhere: cut the input at every place and the pieces,
// joined again, are the same.
void TestTerminalParser::everySplitGivesTheSamePieces()
{
    QFETCH(QStringList, chunks);
    QFETCH(QString, expected);
    const QString whole = chunks.join(QString());
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        TerminalParser parser;
        QCOMPARE(describe(feedAll(parser, {whole.left(cut), whole.mid(cut)})), expected);
    }
}

void TestTerminalParser::unendedSequencesAreGivenUp()
{
    const QString esc(QChar(0x1B));
    const QStringList starts{esc + "]0;", esc + "P", esc + "[1;2;3;4"};
    for (const QString &start : starts) {
        TerminalParser parser;
        const QString filler(TerminalParser::maxSequenceLength + 10,
                             QLatin1Char(start.endsWith('4') ? '5' : 'x'));
        QString shown = describe(parser.feed(start + filler));
        shown += describe(parser.feed(QStringLiteral("after")));
        QVERIFY2(shown.endsWith("after"), qPrintable(shown));
        QVERIFY(shown.size() < filler.size());
    }
}

void TestTerminalParser::resetForgetsStyleAndSequence()
{
    TerminalParser parser;
    parser.feed(QStringLiteral("\x1b[1;31mx\x1b[3"));
    parser.reset();
    QCOMPARE(describe(parser.feed(QStringLiteral("4mplain"))), QStringLiteral("4mplain"));
    QCOMPARE(parser.style(), TerminalStyle());
}

QTEST_APPLESS_MAIN(TestTerminalParser)
#include "tst_terminalparser.moc"
