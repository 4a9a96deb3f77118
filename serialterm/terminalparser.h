#pragma once
// Splits decoded terminal output into what a line display acts on: styled
// runs of text and the few controls that edit the current line. Colour and
// attribute codes set the style of the runs; every other control sequence is
// swallowed, so a board's cursor moves and window titles never show up as
// stray characters.

#include <QList>
#include <QString>
#include <QStringView>

struct TerminalColour {
    enum Kind : quint8 { Default, Indexed, Rgb };
    Kind kind = Default;
    // A palette index (0-255) or 0xRRGGBB.
    quint32 value = 0;

    static TerminalColour indexed(int index) { return {Indexed, quint32(index)}; }
    static TerminalColour rgb(int r, int g, int b) { return {Rgb, quint32(r << 16 | g << 8 | b)}; }
    friend bool operator==(TerminalColour a, TerminalColour b)
    {
        return a.kind == b.kind && a.value == b.value;
    }
    friend bool operator!=(TerminalColour a, TerminalColour b) { return !(a == b); }
};

struct TerminalStyle {
    TerminalColour foreground;
    TerminalColour background;
    bool bold = false;
    bool faint = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;

    friend bool operator==(const TerminalStyle &a, const TerminalStyle &b)
    {
        return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold
               && a.faint == b.faint && a.italic == b.italic && a.underline == b.underline
               && a.inverse == b.inverse;
    }
    friend bool operator!=(const TerminalStyle &a, const TerminalStyle &b) { return !(a == b); }
};

struct TerminalPiece {
    enum Kind : quint8 {
        Text,           // `text` in `style`, written over whatever lies right of the cursor
        CarriageReturn, // cursor to the start of the line
        LineFeed,       // the line ends; the next one starts empty
        Backspace,      // cursor one to the left, unless at the start
        EraseInLine,    // `erase`: 0 cursor to end, 1 start to cursor, 2 the whole line
    };
    Kind kind = Text;
    QString text;
    TerminalStyle style;
    int erase = 0;

    friend bool operator==(const TerminalPiece &a, const TerminalPiece &b)
    {
        return a.kind == b.kind && a.text == b.text && a.erase == b.erase
               && (a.kind != Text || a.style == b.style);
    }
};

class TerminalParser
{
public:
    // A control sequence that has not ended after this many characters is
    // given up (and dropped), so that garbage cannot hold back the text after
    // it for ever.
    static constexpr int maxSequenceLength = 256;

    // The pieces of `text`, which continues the text given before: a
    // sequence split across calls is completed by the next one. Adjacent
    // text of one style comes as one piece.
    QList<TerminalPiece> feed(QStringView text);

    // Forgets a sequence begun and the current style.
    void reset();

    TerminalStyle style() const { return current; }

private:
    enum State : quint8 {
        Ground,
        Escape,
        EscapeIntermediate,
        Csi,
        Osc,
        OscEscape,
        ControlString,
        ControlStringEscape
    };

    void addText(QList<TerminalPiece> &pieces, QStringView text) const;
    void addControl(QList<TerminalPiece> &pieces, TerminalPiece::Kind kind, int erase = 0) const;
    void handleEscape(QChar c);
    void handleCsi(QList<TerminalPiece> &pieces, QChar final);
    void applySgr();
    void beginSequence(State next);
    bool sequenceTooLong();

    State state = Ground;
    QString parameters;
    int sequenceLength = 0;
    TerminalStyle current;
};
