#include "serialterm/shownlines.h"

ShownLines::ShownLines(LineSink sink) : sink(std::move(sink)), decoder(QStringConverter::Utf8) {}

void ShownLines::setUtf8(bool utf8)
{
    if (utf8 == decodesUtf8)
        return;
    decodesUtf8 = utf8;
    decoder = QStringDecoder(utf8 ? QStringConverter::Utf8 : QStringConverter::Latin1);
}

void ShownLines::setInterpreting(bool on)
{
    if (on == interprets)
        return;
    interprets = on;
    parser.reset();
}

void ShownLines::feed(const QByteArray &bytes, const QDateTime &at)
{
    QString text = decoder.decode(bytes);
    text.remove(QChar(0));
    if (interprets) {
        for (const TerminalPiece &piece : parser.feed(text))
            apply(piece, at);
        return;
    }
    // As the plain display does: CR, LF and CR LF each end one line.
    for (QChar c : std::as_const(text)) {
        const bool wasHeld = heldCarriageReturn;
        heldCarriageReturn = c == QLatin1Char('\r');
        if (c == QLatin1Char('\n') && wasHeld)
            continue;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            endLine();
        else
            write(QString(c), at);
    }
}

void ShownLines::apply(const TerminalPiece &piece, const QDateTime &at)
{
    switch (piece.kind) {
    case TerminalPiece::Text: write(piece.text, at); break;
    case TerminalPiece::CarriageReturn: column = 0; break;
    case TerminalPiece::LineFeed: endLine(); break;
    case TerminalPiece::Backspace: column = qMax<qsizetype>(0, column - 1); break;
    case TerminalPiece::EraseInLine:
        if (piece.erase == 0)
            line.truncate(column);
        else if (piece.erase == 1)
            line.replace(0, qMin(column + 1, line.size()),
                         QString(qMin(column + 1, line.size()), QLatin1Char(' ')));
        else
            line.clear();
        break;
    }
}

// Text is written over what lies right of the cursor, as on a terminal.
void ShownLines::write(const QString &text, const QDateTime &at)
{
    if (!lineStart.isValid())
        lineStart = at;
    if (column > line.size())
        line.append(QString(column - line.size(), QLatin1Char(' ')));
    line.replace(column, qMin(text.size(), line.size() - column), text);
    column += text.size();
}

void ShownLines::endLine()
{
    sink(line, lineStart.isValid() ? lineStart : QDateTime::currentDateTime());
    line.clear();
    column = 0;
    lineStart = QDateTime();
}
