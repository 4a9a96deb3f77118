#include "serialterm/terminalparser.h"

#include <QVarLengthArray>

namespace {
constexpr char16_t escapeChar = 0x1B;

bool isC0(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// C1 controls arrive as single characters only from Latin-1 text or from
// eight-bit senders; they are dropped like the C0 ones rather than taken as
// sequence starts, which a line display gains nothing from.
bool isC1(QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; }

bool shownControl(QChar c) { return c == QLatin1Char('\t'); }

QVarLengthArray<int, 16> sgrParameters(QStringView text)
{
    QVarLengthArray<int, 16> values;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char(';') && text.at(i) != QLatin1Char(':'))
            continue;
        bool ok = false;
        const int value = text.mid(start, i - start).toInt(&ok);
        values.append(ok ? value : 0);
        start = i + 1;
    }
    return values;
}

int clampByte(int value) { return qBound(0, value, 255); }
}

QList<TerminalPiece> TerminalParser::feed(QStringView text)
{
    QList<TerminalPiece> pieces;
    const QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = data[i];
        if (state == Ground) {
            // The common case: a stretch of printable text in one piece.
            qsizetype end = i;
            while (end < size && ((!isC0(data[end]) && !isC1(data[end])) || shownControl(data[end])))
                ++end;
            if (end > i) {
                addText(pieces, text.mid(i, end - i));
                i = end;
                continue;
            }
            switch (c.unicode()) {
            case escapeChar: beginSequence(Escape); break;
            case u'\r': addControl(pieces, TerminalPiece::CarriageReturn); break;
            case u'\n': addControl(pieces, TerminalPiece::LineFeed); break;
            case u'\b': addControl(pieces, TerminalPiece::Backspace); break;
            default: break; // BEL, NUL and the like have nothing to show
            }
            ++i;
            continue;
        }
        if (sequenceTooLong()) {
            state = Ground;
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        switch (state) {
        case Escape:
            if (u == escapeChar) {
                beginSequence(Escape); // a bare ESC before another one
            } else if (u < 0x20 || u > 0x7E) {
                state = Ground; // a bare ESC: dropped, the character taken as it is
                continue;
            } else {
                handleEscape(c);
            }
            break;
        case EscapeIntermediate:
            if (u < 0x20 || u > 0x7E) {
                state = Ground;
                continue;
            }
            if (u >= 0x30)
                state = Ground; // ESC ( B and the like: nothing for a line display
            break;
        case Csi:
            if (u >= 0x40 && u <= 0x7E) {
                state = Ground;
                handleCsi(pieces, c);
            } else if (u >= 0x20 && u < 0x40) {
                parameters.append(c);
            } else {
                state = Ground; // broken off: what follows is text again
                continue;
            }
            break;
        case Osc:
            if (u == 0x07)
                state = Ground;
            else if (u == escapeChar)
                state = OscEscape;
            else if (isC0(c)) {
                state = Ground;
                continue;
            }
            break;
        case OscEscape:
        case ControlStringEscape:
            // ESC \ ends the string; any other ESC starts a new sequence.
            if (u == u'\\') {
                state = Ground;
            } else {
                beginSequence(Escape);
                continue;
            }
            break;
        case ControlString:
            if (u == escapeChar)
                state = ControlStringEscape;
            break;
        case Ground: break;
        }
        ++i;
    }
    return pieces;
}

void TerminalParser::reset()
{
    state = Ground;
    parameters.clear();
    sequenceLength = 0;
    current = TerminalStyle();
}

void TerminalParser::addText(QList<TerminalPiece> &pieces, QStringView text) const
{
    if (!pieces.isEmpty() && pieces.last().kind == TerminalPiece::Text && pieces.last().style == current) {
        pieces.last().text.append(text);
        return;
    }
    TerminalPiece piece;
    piece.text = text.toString();
    piece.style = current;
    pieces.append(piece);
}

void TerminalParser::addControl(QList<TerminalPiece> &pieces, TerminalPiece::Kind kind, int erase) const
{
    TerminalPiece piece;
    piece.kind = kind;
    piece.erase = erase;
    pieces.append(piece);
}

void TerminalParser::beginSequence(State next)
{
    state = next;
    parameters.clear();
    sequenceLength = 0;
}

bool TerminalParser::sequenceTooLong() { return ++sequenceLength > maxSequenceLength; }

void TerminalParser::handleEscape(QChar c)
{
    switch (c.unicode()) {
    case u'[': state = Csi; break;
    case u']': state = Osc; break;
    case u'P': // device control string
    case u'X': // start of string
    case u'^': // privacy message
    case u'_': // application program command
        state = ControlString;
        break;
    case u'c': // full reset
        current = TerminalStyle();
        state = Ground;
        break;
    default: state = c.unicode() < 0x30 ? EscapeIntermediate : Ground; break;
    }
}

void TerminalParser::handleCsi(QList<TerminalPiece> &pieces, QChar final)
{
    // Private (ESC [ ? ...) and intermediate forms mean something else than
    // their plain namesakes.
    for (QChar c : std::as_const(parameters)) {
        if (c.unicode() >= 0x3C || c.unicode() < 0x30)
            return;
    }
    if (final == QLatin1Char('m')) {
        applySgr();
    } else if (final == QLatin1Char('K')) {
        const auto values = sgrParameters(parameters);
        const int mode = values.isEmpty() ? 0 : values.first();
        if (values.size() == 1 && mode >= 0 && mode <= 2)
            addControl(pieces, TerminalPiece::EraseInLine, mode);
    }
}

void TerminalParser::applySgr()
{
    const auto values = sgrParameters(parameters);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int code = values.at(i);
        if (code == 0) {
            current = TerminalStyle();
        } else if (code == 1) {
            current.bold = true;
        } else if (code == 2) {
            current.faint = true;
        } else if (code == 3) {
            current.italic = true;
        } else if (code == 4) {
            current.underline = true;
        } else if (code == 7) {
            current.inverse = true;
        } else if (code == 22) {
            current.bold = current.faint = false;
        } else if (code == 23) {
            current.italic = false;
        } else if (code == 24) {
            current.underline = false;
        } else if (code == 27) {
            current.inverse = false;
        } else if (code >= 30 && code <= 37) {
            current.foreground = TerminalColour::indexed(code - 30);
        } else if (code == 39) {
            current.foreground = TerminalColour();
        } else if (code >= 40 && code <= 47) {
            current.background = TerminalColour::indexed(code - 40);
        } else if (code == 49) {
            current.background = TerminalColour();
        } else if (code >= 90 && code <= 97) {
            current.foreground = TerminalColour::indexed(code - 90 + 8);
        } else if (code >= 100 && code <= 107) {
            current.background = TerminalColour::indexed(code - 100 + 8);
        } else if (code == 38 || code == 48) {
            TerminalColour &target = code == 38 ? current.foreground : current.background;
            const int kind = values.value(i + 1, -1);
            if (kind == 5 && i + 2 < values.size()) {
                const int index = values.at(i + 2);
                if (index >= 0 && index <= 255)
                    target = TerminalColour::indexed(index);
                i += 2;
            } else if (kind == 2 && i + 4 < values.size()) {
                target = TerminalColour::rgb(clampByte(values.at(i + 2)), clampByte(values.at(i + 3)),
                                             clampByte(values.at(i + 4)));
                i += 4;
            } else {
                return; // an extended colour cut short: the rest cannot be read
            }
        }
    }
}
