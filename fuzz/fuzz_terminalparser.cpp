// The terminal parser over received text.
// Input: where to cut the text in two reads, then the bytes, read as UTF-8.

#include "fuzz/fuzzcheck.h"

#include "serialterm/terminalparser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// What a line display would show: the text of the pieces, controls as
// single marks. Two ways of reading the same input must agree on it.
QString shown(const QList<TerminalPiece> &pieces)
{
    QString out;
    for (const TerminalPiece &piece : pieces)
        out += piece.kind == TerminalPiece::Text ? piece.text : QString(QChar(0xE000 + piece.kind));
    return out;
}

void checkPieces(const QList<TerminalPiece> &pieces)
{
    for (const TerminalPiece &piece : pieces) {
        if (piece.kind == TerminalPiece::EraseInLine)
            FUZZ_CHECK(piece.erase >= 0 && piece.erase <= 2);
        if (piece.kind != TerminalPiece::Text)
            continue;
        FUZZ_CHECK(!piece.text.isEmpty());
        for (QChar c : piece.text) {
            const char16_t u = c.unicode();
            // Nothing of a control sequence is ever shown raw.
            FUZZ_CHECK(u == u'\t' || (u >= 0x20 && u != 0x7F && (u < 0x80 || u > 0x9F)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = text.isEmpty() ? 0 : data[0] % (text.size() + 1);

    TerminalParser whole;
    const QList<TerminalPiece> once = whole.feed(text);
    checkPieces(once);

    TerminalParser split;
    QList<TerminalPiece> twice = split.feed(QStringView(text).left(cut));
    twice += split.feed(QStringView(text).mid(cut));
    checkPieces(twice);
    FUZZ_CHECK(shown(twice) == shown(once));
    FUZZ_CHECK(split.style() == whole.style());

    // Every piece of shown text comes from the input.
    qsizetype textLength = 0;
    for (const TerminalPiece &piece : once)
        textLength += piece.text.size();
    FUZZ_CHECK(textLength <= text.size());
    return 0;
}
