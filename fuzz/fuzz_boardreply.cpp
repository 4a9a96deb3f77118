// The board's replies, read the way the board link reads them, and what the
// windows make of the hardware information they add up to.
// Input: up to ten replies to "GETHW <digit>", each a length byte followed
// by that many bytes; every reply is also read as a command answer.

#include "fuzz/fuzzcheck.h"

#include "boardlink/boardreply.h"
#include "flashing/flashsteps.h"
#include "flashing/imagesconfig.h"
#include "boardlink/connectionstatus.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void checkAnswer(const QByteArray &reply)
{
    const QByteArrayView text = replyText(reply);
    FUZZ_CHECK(text.size() <= reply.size() && !text.contains('\0'));
    FUZZ_CHECK(replyIs(reply, "O") == (text == QByteArrayView("O")));
    FUZZ_CHECK(replyIs(reply, "o") == (text == QByteArrayView("o")));

    const IdleStatus status = idleStatus(reply);
    if (status.valid) {
        FUZZ_CHECK(reply.startsWith(status.idle ? "1 " : "0 "));
        FUZZ_CHECK(!status.text.contains('\0') && status.text.size() <= reply.size() - 2);
    }
}

QList<QByteArray> splitReplies(const uint8_t *data, size_t size)
{
    QList<QByteArray> replies;
    size_t pos = 0;
    while (pos < size && replies.size() < 10) {
        const size_t length = std::min<size_t>(data[pos], size - pos - 1);
        replies.append(QByteArray(reinterpret_cast<const char *>(data + pos + 1), qsizetype(length)));
        pos += 1 + length;
    }
    return replies;
}

void checkHwInfo(const QString &hwInfo)
{
    FUZZ_CHECK(connectedStatusText(hwInfo).startsWith(QLatin1String("Board connected")));
    const UserDataKeyChoice choice = chooseUserDataKey(AndroidView, 6, hwInfo);
    FUZZ_CHECK(choice.key.startsWith(QLatin1String(kDefaultUserDataKey)));
    FUZZ_CHECK(choice.reload || choice.key == QLatin1String(kDefaultUserDataKey));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString hwInfo;
    bool reportEnded = false;
    for (const QByteArray &reply : splitReplies(data, size)) {
        checkAnswer(reply);
        const HwInfoLine line = hwInfoLine(reply);
        FUZZ_CHECK(!line.valid || reply.startsWith(' '));
        if (!line.valid)
            reportEnded = true;
        if (reportEnded)
            continue;
        hwInfo += line.text + QLatin1Char('\n');
        if (!line.namesCpu)
            continue;
        int previous = 0;
        for (int type : cpuTypesInLine(QString::fromLatin1(replyText(reply)))) {
            FUZZ_CHECK(type > previous && type <= 8);
            previous = type;
        }
    }
    checkHwInfo(hwInfo);
    checkHwInfo(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
