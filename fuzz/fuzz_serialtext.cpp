// The serial terminal's text conversions.
// Input: the line length already in the box, the longest line, the number of
// lines kept, then the text, read as received bytes and as typed UTF-8.

#include "fuzz/fuzzcheck.h"

#include "serialterm/serialtext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// What survives any breaking: the text without blanks and line ends.
QString withoutBreaks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

void checkBreaking(const QString &text, int lineLength, int maxLine)
{
    // Breaking may add or drop only blanks and line ends; all other characters must survive in
    // their order.
    const QString broken = breakLongLines(text, lineLength, maxLine);
    FUZZ_CHECK(withoutBreaks(broken) == withoutBreaks(text));
    // The count starts at the length already in the box because the text continues that line. With
    // 4 characters there and a longest line of 4, the first new character must be a line end, or
    // the count reaches 5 and the check fails.
    qsizetype length = lineLength;
    for (QChar c : broken) {
        if (isLineEnd(c)) {
            length = 0;
            continue;
        }
        ++length;
        FUZZ_CHECK(length <= maxLine);
    }
}

void checkLastLines(const QString &text, int count)
{
    const qsizetype start = lastLinesStart(text, count);
    // Besides a position in the text, -1 is an accepted result. A start above 0 must directly
    // follow a line end, so no line is cut in the middle.
    FUZZ_CHECK(start >= -1 && start <= text.size());
    if (start > 0)
        FUZZ_CHECK(isLineEnd(text.at(start - 1)));
}

void checkHex(const QString &latin1, const QString &typed)
{
    const QString hex = textToHex(latin1);
    // Two digits per character and one separator between neighbours: 2 characters give 2 * 3 - 1 =
    // 5. Empty text is handled apart, as the formula would give -1.
    FUZZ_CHECK(hex.size() == (latin1.isEmpty() ? 0 : latin1.size() * 3 - 1));
    FUZZ_CHECK(hexToText(hex) == latin1);
    // Typed text need not be valid hex, so no round trip is expected, only characters that fit in
    // one byte.
    for (QChar c : hexToText(typed))
        FUZZ_CHECK(c.unicode() <= 0xFF);
    FUZZ_CHECK(textToHex(typed).size() == (typed.isEmpty() ? 0 : typed.size() * 3 - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // The longest line is 1 to 64, never 0. The starting length runs up to twice that, so lines
    // already too long are covered: a longest line of 10 allows starts from 0 to 20.
    const int maxLine = 1 + data[1] % 64;
    const int lineLength = data[0] % (2 * maxLine + 1);
    const int count = data[2] % 16;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    const QString received = receivedText(bytes);
    FUZZ_CHECK(!received.contains(QChar(0)));
    // Only zero bytes are dropped; every other byte must become exactly one character.
    FUZZ_CHECK(received.size() == bytes.size() - bytes.count('\0'));
    const QString typed = QString::fromUtf8(bytes);

    checkHex(QString::fromLatin1(bytes), typed);
    checkBreaking(received, lineLength, maxLine);
    checkBreaking(typed, lineLength, maxLine);
    checkLastLines(received, count);
    checkLastLines(typed, count);
    FUZZ_CHECK(autoSendInterval(typed) >= 0);
    return 0;
}
