// What the file receiver reads from a board: blocks, YMODEM's file name and
// size, and the name a file gets in the folder from what the sender says.
// Input: the bytes of a block (or of anything in its place).

#include "fuzz/fuzzcheck.h"

#include "serialterm/xmodemframing.h"
#include "serialterm/xmodemreceiver.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Xmodem::Check check : {Xmodem::Check::Crc, Xmodem::Check::Sum}) {
        const Xmodem::ReceivedBlock block = Xmodem::readBlock(bytes, check);
        FUZZ_CHECK(block.size == 0 || block.size <= bytes.size());
        FUZZ_CHECK(block.size == 0 || block.data.size() == 128 || block.data.size() == 1024);
        // A sound block is one the sender could have framed (1024 bytes go
        // with a CRC only).
        if (block.sound && !(check == Xmodem::Check::Sum && block.data.size() == 1024))
            FUZZ_CHECK(Xmodem::block(block.number, block.data, check) == bytes.left(block.size));
    }
    const Xmodem::YmodemHeader header = Xmodem::readYmodemHeader(bytes);
    FUZZ_CHECK(header.size >= -1);
    // Whatever the sender calls its file, it lands in the folder, by a
    // plain name.
    const QString name = XmodemReceiver::fileNameFor(header.name, QStringLiteral("/nonexistent-fuzz-folder"));
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    const char request = Xmodem::startRequest(bytes);
    FUZZ_CHECK(request == 0 || request == Xmodem::CrcRequest || request == Xmodem::Nak);
    return 0;
}
