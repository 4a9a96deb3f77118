#include "boardlink/boardreply.h"

#include <cstring>
#include <iterator>

namespace {
// Processor numbers of the CPU table; the CPU type is the row number (1-based).
const char *const cpuNumbers[] = {"210", "6410", "2440", "2451", "2416", "4412", "5250", "3358"};
}

QByteArrayView replyText(const QByteArray &reply)
{
    return QByteArrayView(reply.constData(), qsizetype(qstrnlen(reply.constData(), size_t(reply.size()))));
}

bool replyIs(const QByteArray &reply, const char *expected)
{
    const QByteArrayView text = replyText(reply);
    const size_t length = std::strlen(expected);
    return size_t(text.size()) == length && std::memcmp(text.data(), expected, length) == 0;
}

HwInfoLine hwInfoLine(const QByteArray &reply)
{
    HwInfoLine line;
    if (reply.size() < 2 || reply.at(0) != ' ')
        return line;
    const QByteArrayView text = replyText(reply);
    line.valid = true;
    line.text = QString::fromLatin1(text.sliced(1));
    line.namesCpu = text.contains(QByteArrayView("CPU:"));
    return line;
}

QList<int> cpuTypesInLine(const QString &line)
{
    QList<int> types;
    for (int row = 1; row <= int(std::size(cpuNumbers)); ++row) {
        if (line.contains(QLatin1String(cpuNumbers[row - 1])))
            types.append(row);
    }
    return types;
}

IdleStatus idleStatus(const QByteArray &reply)
{
    IdleStatus status;
    status.valid = reply.size() >= 2 && reply.at(1) == ' '
                   && (reply.at(0) == '1' || reply.at(0) == '0');
    if (!status.valid)
        return status;
    status.idle = reply.at(0) == '1';
    status.text = replyText(reply).sliced(2).toByteArray();
    return status;
}
