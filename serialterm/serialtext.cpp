/*
 * Converts between characters, hex notation and the text of the receive box, in free functions
 * that keep no state between calls. For display, the dialog passes received bytes through
 * receivedText or textToHex, then breakLongLines, then lastLinesStart, in that order because the
 * breaks added count as lines too. For sending, hexToText turns typed hex into characters, and
 * autoSendInterval reads the repeat interval.
 */
#include "serialterm/serialtext.h"

#include <QRegularExpression>
#include <QStringList>

// Each character takes two digits and a space, less the final space, so "AB" gives "41 42" in 2 *
// 3 - 1 = 5 characters. A code above 255 becomes 00.
QString textToHex(const QString &text)
{
    static const char digits[] = "0123456789ABCDEF";
    if (text.isEmpty())
        return {};
    QString hex(text.size() * 3 - 1, QLatin1Char(' '));
    QChar *out = hex.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort code = text.at(i).unicode();
        const int value = code > 255 ? 0 : code;
        out[3 * i] = QLatin1Char(digits[value >> 4]);
        out[3 * i + 1] = QLatin1Char(digits[value & 15]);
    }
    return hex;
}

// One bad piece empties the whole result, so nothing is half converted. A single digit is
// accepted: "a 41" gives the codes 10 and 65. Blank text leaves one empty piece, which fails the
// match.
QString hexToText(const QString &text)
{
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-F]+$"));
    const QStringList pieces = text.simplified().toUpper().split(QLatin1Char(' '));
    QString result;
    for (const QString &piece : pieces) {
        if (piece.size() > 2 || !hexDigits.match(piece).hasMatch())
            return {};
        result.append(QChar(piece.toInt(nullptr, 16)));
    }
    return result;
}

// Only leading digits count: "500 ms" gives 500. No digits, or a number too big for int, gives
// 1000.
int autoSendInterval(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits) >= QLatin1Char('0') && text.at(digits) <= QLatin1Char('9'))
        ++digits;
    bool ok = false;
    const int value = text.left(digits).toInt(&ok);
    return ok ? value : 1000;
}

QString receivedText(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    if (bytes.contains('\0'))
        text.remove(QChar(0));
    return text;
}

namespace {
// The receive box starts a new line at a line feed and at a lone carriage
// return alike.
qsizetype nextLineEnd(const QString &text, qsizetype from)
{
    const QChar *data = text.constData();
    for (qsizetype i = from; i < text.size(); ++i) {
        if (data[i] == QLatin1Char('\n') || data[i] == QLatin1Char('\r'))
            return i;
    }
    return -1;
}

// lineLength is what the box's last line already holds, so it counts towards the first line only.
bool hasLongLine(const QString &text, int lineLength, int maxLine)
{
    qsizetype pos = 0;
    qsizetype length = lineLength;
    for (;;) {
        const qsizetype nl = nextLineEnd(text, pos);
        const qsizetype end = nl < 0 ? text.size() : nl;
        if (length + end - pos > maxLine)
            return true;
        if (nl < 0)
            return false;
        pos = nl + 1;
        length = 0;
    }
}
}

QString breakLongLines(const QString &text, int lineLength, int maxLine)
{
    // With a limit of 0 the loop below would cut at the same place forever.
    maxLine = qMax(maxLine, 1);
    if (!hasLongLine(text, lineLength, maxLine))
        return text;
    const QStringView view(text);
    QString out;
    out.reserve(text.size() + text.size() / maxLine + 2);
    qsizetype pos = 0;
    qsizetype length = lineLength;
    while (pos < text.size()) {
        const qsizetype nl = nextLineEnd(text, pos);
        const qsizetype end = nl < 0 ? text.size() : nl;
        while (end - pos > maxLine - length) {
            // A line already past the limit is cut at once, before any new character.
            const qsizetype cut = pos + qMax<qsizetype>(0, maxLine - length);
            qsizetype next = cut; // where the following line starts
            qsizetype stop = cut; // where this line ends
            if (text.at(cut) == QLatin1Char(' ')) {
                next = cut + 1;
            } else {
                // Looks back two characters at most for a space to replace. With maxLine 10,
                // "abcdefgh ijkl" has its cut at 10, finds the space at 8 and becomes "abcdefgh"
                // and "ijkl".
                for (qsizetype j = cut - 1; j >= pos && j >= cut - 2; --j) {
                    if (text.at(j) == QLatin1Char(' ')) {
                        stop = j;
                        next = j + 1;
                        break;
                    }
                }
            }
            out.append(view.mid(pos, stop - pos));
            out.append(QLatin1Char('\n'));
            pos = next;
            length = 0;
        }
        out.append(view.mid(pos, end - pos));
        length += end - pos;
        pos = end;
        if (nl >= 0) {
            out.append(text.at(nl));
            pos = nl + 1;
            length = 0;
        }
    }
    return out;
}

// Returns where the last count lines start, or -1 if there are too few line ends. The piece after
// the final line end counts as a line: "a\nb\nc" with 2 gives 2. A count of 0 never matches, which
// suits a box without a block limit.
qsizetype lastLinesStart(const QString &text, int count)
{
    int ends = 0;
    const QChar *data = text.constData();
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const bool lineFeed = data[i] == QLatin1Char('\n');
        if (!lineFeed && data[i] != QLatin1Char('\r'))
            continue;
        if (++ends == count)
            return i + 1;
        if (lineFeed && i > 0 && data[i - 1] == QLatin1Char('\r'))
            --i; // a CR LF pair ends one line
    }
    return -1;
}
