#include "serialterm/terminalrenderer.h"

#include "serialterm/serialtext.h"
#include "serialterm/viewkeeper.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {
QColor blend(const QColor &a, const QColor &b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QColor colour(const TerminalColour &c, const QColor &base)
{
    if (c.kind == TerminalColour::Rgb)
        return QColor::fromRgb(QRgb(c.value));
    return TerminalRenderer::paletteColour(int(c.value), base);
}
}

TerminalRenderer::TerminalRenderer(QPlainTextEdit *edit, int maxLineLength, QObject *parent)
    : QObject(parent), edit(edit), maxLine(qMax(maxLineLength, 1)), cursor(edit->document()),
      decoder(QStringConverter::Utf8)
{
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    stampFormat.setForeground(QColor(0x80, 0x80, 0x80));
}

void TerminalRenderer::setUtf8(bool on)
{
    decodesUtf8 = on;
    decoder = QStringDecoder(on ? QStringConverter::Utf8 : QStringConverter::Latin1);
}

void TerminalRenderer::setInterpreting(bool on)
{
    interprets = on;
    parser.reset();
    heldCarriageReturn = false;
}

QString TerminalRenderer::plainText(const QByteArray &bytes)
{
    if (!decodesUtf8)
        return receivedText(bytes);
    QString text = decoder.decode(bytes);
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    return text;
}

void TerminalRenderer::receive(const QByteArray &bytes, const QDateTime &at)
{
    const QString text = decoder.decode(bytes);
    render(interprets ? parser.feed(text) : plainPieces(text), at);
}

void TerminalRenderer::receiveHex(const QByteArray &bytes, const QDateTime &at)
{
    static const char digits[] = "0123456789ABCDEF";
    QList<TerminalPiece> pieces;
    TerminalPiece run;
    bool lineStart = line.isEmpty();
    for (const char byte : bytes) {
        const auto value = uchar(byte);
        if (!lineStart)
            run.text.append(QLatin1Char(' '));
        run.text.append(QLatin1Char(digits[value >> 4]));
        run.text.append(QLatin1Char(digits[value & 15]));
        lineStart = false;
        if (value == '\n') {
            pieces.append(run);
            run.text.clear();
            TerminalPiece feed;
            feed.kind = TerminalPiece::LineFeed;
            pieces.append(feed);
            lineStart = true;
        }
    }
    if (!run.text.isEmpty())
        pieces.append(run);
    render(pieces, at);
}

// Without interpretation the display works as a plain one: a carriage
// return, a line feed or both end a line, and nothing else is special.
QList<TerminalPiece> TerminalRenderer::plainPieces(QStringView text)
{
    QList<TerminalPiece> pieces;
    TerminalPiece feed;
    feed.kind = TerminalPiece::LineFeed;
    TerminalPiece run;
    for (const QChar c : text) {
        const bool afterCarriageReturn = heldCarriageReturn;
        heldCarriageReturn = c == QLatin1Char('\r');
        if (c == QLatin1Char('\n') && afterCarriageReturn)
            continue;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!run.text.isEmpty())
                pieces.append(run);
            run.text.clear();
            pieces.append(feed);
        } else if (c != QChar(0)) {
            run.text.append(c);
        }
    }
    if (!run.text.isEmpty())
        pieces.append(run);
    return pieces;
}

// Where the pieces that the box will keep begin: a burst of more lines than
// the box keeps would push out everything before its last lines at once, so
// those are not laid out at all. 0 when every piece counts.
qsizetype TerminalRenderer::keptPiecesStart(const QList<TerminalPiece> &pieces) const
{
    const int keep = edit->maximumBlockCount();
    if (keep <= 0)
        return 0;
    qsizetype feeds = 0;
    for (const TerminalPiece &piece : pieces)
        feeds += piece.kind == TerminalPiece::LineFeed;
    if (feeds < keep)
        return 0;
    // The box keeps the line after the last feed and the keep - 1 before.
    qsizetype skip = feeds - keep + 1;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).kind == TerminalPiece::LineFeed && --skip == 0)
            return i + 1;
    }
    return 0;
}

void TerminalRenderer::render(const QList<TerminalPiece> &allPieces, const QDateTime &at)
{
    if (allPieces.isEmpty())
        return;
    ViewKeeper keeper(edit);
    const qsizetype start = keptPiecesStart(allPieces);
    if (start > 0) {
        edit->clear();
        cursor = QTextCursor(edit->document());
        line.clear();
        column = 0;
        prefix = 0;
        lineOpen = false;
    }
    const QList<TerminalPiece> pieces = start > 0 ? allPieces.mid(start) : allPieces;
    followDocument();
    cursor.beginEditBlock();
    for (const TerminalPiece &piece : pieces) {
        if (!lineOpen)
            openLine(at);
        switch (piece.kind) {
        case TerminalPiece::Text: writeText(piece.text, format(piece.style)); break;
        case TerminalPiece::CarriageReturn: column = 0; break;
        case TerminalPiece::LineFeed:
            append(u"\n", QTextCharFormat());
            endLine();
            break;
        case TerminalPiece::Backspace: column = qMax<qsizetype>(0, column - 1); break;
        case TerminalPiece::EraseInLine: erase(piece.erase); break;
        }
    }
    flush();
    cursor.endEditBlock();
}

// The box is also written by others (echo lines, warnings, "Clear"): when
// its last line is no longer the one kept here, that line is taken up as
// it is.
void TerminalRenderer::followDocument()
{
    const QTextBlock last = edit->document()->lastBlock();
    if (cursor.block() == last && last.length() - 1 == prefix + line.size())
        return;
    cursor.movePosition(QTextCursor::End);
    // An appended line of rich text ends in a line separator within its
    // block: the line kept here starts after it.
    const QString text = last.text();
    prefix = int(text.lastIndexOf(QChar::LineSeparator) + 1);
    line = text.mid(prefix);
    column = line.size();
    lineOpen = !line.isEmpty();
    if (lineOpen)
        lineStart = QDateTime::currentDateTime();
}

void TerminalRenderer::openLine(const QDateTime &at)
{
    lineOpen = true;
    lineStart = at;
    if (!stamps)
        return;
    const QString stamp =
        QLatin1Char('[') + at.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1String("] ");
    append(stamp, stampFormat);
    prefix = int(stamp.size());
}

void TerminalRenderer::endLine()
{
    emit lineFinished(line, lineStart);
    line.clear();
    column = 0;
    prefix = 0;
    lineOpen = false;
}

void TerminalRenderer::writeText(QStringView text, const QTextCharFormat &format)
{
    if (column < line.size()) {
        const qsizetype over = qMin(text.size(), line.size() - column);
        overwrite(text.first(over), format);
        text = text.mid(over);
    }
    if (text.isEmpty())
        return;
    if (column > line.size()) // past what an erase left blank
        appendText(QString(column - line.size(), QLatin1Char(' ')), QTextCharFormat());
    appendText(text, format);
}

// Appends at the end of the line, breaking it where it would grow past the
// longest line: on a blank among the last few characters when there is one
// (the blank gives way), so hex pairs stay whole.
void TerminalRenderer::appendText(QStringView text, const QTextCharFormat &format)
{
    while (!text.isEmpty() && line.size() + text.size() > maxLine) {
        const qsizetype cut = qMax<qsizetype>(0, maxLine - line.size());
        qsizetype stop = cut;
        qsizetype next = cut;
        if (text.at(cut) == QLatin1Char(' ')) {
            next = cut + 1;
        } else {
            for (qsizetype j = cut - 1; j >= 0 && j >= cut - 2; --j) {
                if (text.at(j) == QLatin1Char(' ')) {
                    stop = j;
                    next = j + 1;
                    break;
                }
            }
        }
        append(text.first(stop), format);
        line.append(text.first(stop));
        append(u"\n", QTextCharFormat());
        const QDateTime at = lineStart;
        endLine();
        openLine(at);
        text = text.mid(next);
    }
    append(text, format);
    line.append(text);
    column = line.size();
}

void TerminalRenderer::overwrite(QStringView text, const QTextCharFormat &format)
{
    flush();
    cursor.setPosition(linePosition(column));
    cursor.setPosition(linePosition(column + text.size()), QTextCursor::KeepAnchor);
    cursor.insertText(text.toString(), format);
    cursor.movePosition(QTextCursor::End);
    line.replace(column, text.size(), text.toString());
    column += text.size();
}

// Erased cells at the end of the line are left out rather than kept as
// blanks; they only become blanks when text is written beyond them.
void TerminalRenderer::erase(int mode)
{
    if (mode == 0 || mode == 2 || column + 1 >= line.size()) {
        const qsizetype from = mode == 0 ? column : 0;
        if (from >= line.size())
            return;
        flush();
        cursor.setPosition(linePosition(from));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        line.truncate(from);
        return;
    }
    const qsizetype keep = column;
    column = 0;
    overwrite(QString(keep + 1, QLatin1Char(' ')), QTextCharFormat());
    column = keep;
}

void TerminalRenderer::append(QStringView text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    if (!pending.isEmpty() && format != pendingFormat)
        flush();
    if (pending.isEmpty())
        pendingFormat = format;
    pending.append(text);
}

void TerminalRenderer::flush()
{
    if (pending.isEmpty())
        return;
    cursor.insertText(pending, pendingFormat);
    pending.clear();
}

int TerminalRenderer::linePosition(qsizetype column) const
{
    return cursor.block().position() + prefix + int(column);
}

QColor TerminalRenderer::paletteColour(int index)
{
    // Dark and mid tones: "white" and "bright white" are greys, as white
    // text on the box's white background would not show.
    static const QRgb basic[16] = {0x000000, 0xB21818, 0x16850E, 0x8A6A00, 0x1F4FC8, 0x9B2BA6,
                                   0x0F7C86, 0x7A7A7A, 0x505050, 0xE0281E, 0x24A81A, 0xB88A00,
                                   0x3F78F0, 0xC43FD0, 0x139CA8, 0x9A9A9A};
    index = qBound(0, index, 255);
    if (index < 16)
        return QColor::fromRgb(basic[index]);
    if (index < 232) {
        static const int levels[6] = {0, 95, 135, 175, 215, 255};
        const int cube = index - 16;
        return QColor(levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]);
    }
    const int grey = 8 + (index - 232) * 10;
    return QColor(grey, grey, grey);
}

QColor TerminalRenderer::paletteColour(int index, const QColor &base)
{
    // Light and bright tones for a dark desktop palette, where the dark
    // ones (blue, purple, the greys) would hardly show.
    static const QRgb onDark[16] = {0x5A5A5A, 0xE85A5A, 0x4EC24E, 0xD8B440, 0x6E96FF, 0xD478E4,
                                    0x3EC4CC, 0xC8C8C8, 0x909090, 0xFF7A7A, 0x7CE07C, 0xF2D862,
                                    0x96B4FF, 0xF098FA, 0x74E4EC, 0xF4F4F4};
    if (index >= 0 && index < 16 && base.lightnessF() < 0.5)
        return QColor::fromRgb(onDark[index]);
    return paletteColour(index);
}

QTextCharFormat TerminalRenderer::format(const TerminalStyle &style) const
{
    if (style == lastStyle)
        return lastFormat;
    QTextCharFormat result;
    const QColor text = edit->palette().text().color();
    const QColor base = edit->palette().base().color();
    const bool ownForeground =
        style.foreground.kind != TerminalColour::Default || style.faint || style.inverse;
    QColor foreground =
        style.foreground.kind == TerminalColour::Default ? text : colour(style.foreground, base);
    if (style.faint)
        foreground = blend(foreground, base);
    const bool ownBackground = style.background.kind != TerminalColour::Default || style.inverse;
    QColor background =
        style.background.kind == TerminalColour::Default ? base : colour(style.background, base);
    if (style.inverse)
        std::swap(foreground, background);
    if (ownForeground)
        result.setForeground(foreground);
    if (ownBackground)
        result.setBackground(background);
    if (style.bold)
        result.setFontWeight(QFont::Bold);
    if (style.italic)
        result.setFontItalic(true);
    if (style.underline)
        result.setFontUnderline(true);
    lastStyle = style;
    lastFormat = result;
    return result;
}
