// SHA-256 sum files beside the images.
// Input: a flags byte (bit 0: the file beside one image), then the file's content.

#include "fuzz/fuzzcheck.h"

#include "flashing/sumfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

bool isLowerHex(const QByteArray &sum)
{
    if (sum.size() != 64)
        return false;
    for (char c : sum) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// What the entries say, written the way the parser reads.
QByteArray written(const SumFile &file)
{
    QByteArray text;
    for (const SumFile::Entry &entry : file.entries) {
        text += entry.sum;
        if (!entry.name.isEmpty())
            text += "  " + entry.name.toUtf8();
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool single = data[0] & 1;
    const QByteArray content(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const SumFile file = parseSumFile(content, single);

    FUZZ_CHECK(file.ok() == (file.badLine == 0));
    FUZZ_CHECK(file.badLine >= 0 && file.badLine <= content.count('\n') + 1);
    if (!file.ok()) {
        FUZZ_CHECK(file.entries.isEmpty());
        return 0;
    }
    if (single)
        FUZZ_CHECK(file.entries.size() == 1);
    for (const SumFile::Entry &entry : file.entries) {
        FUZZ_CHECK(isLowerHex(entry.sum));
        FUZZ_CHECK(single || !entry.name.isEmpty());
        FUZZ_CHECK(!file.sumFor(entry.name).isEmpty());
    }
    // Reading back what was understood gives the same entries.
    const SumFile again = parseSumFile(written(file), single);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.entries.size() == file.entries.size());
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        FUZZ_CHECK(again.entries.at(i).sum == file.entries.at(i).sum);
        FUZZ_CHECK(again.entries.at(i).name == file.entries.at(i).name);
    }
    return 0;
}
