#include "boardlink/boardreply.h"

#include "boardlink/cputype.h"

#include <cstring>

namespace {
// The CPU table: each family and the processor number a board names it by.
struct CpuRow {
    CpuType type;
    const char *number;
};
const CpuRow cpuTable[] = {
    {Cpu210, "210"},   {Cpu6410, "6410"}, {Cpu2440, "2440"}, {Cpu2451, "2451"},
    {Cpu2416, "2416"}, {Cpu4412, "4412"}, {Cpu5250, "5250"}, {Cpu3358, "3358"},
};
}

QByteArrayView replyText(const QByteArray &reply)
{
    // The length is bounded by the reply's size, so a reply without a NUL is taken whole.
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
    // The first byte is a blank here, so the text has at least one character and sliced(1) stays
    // in range.
    const QByteArrayView text = replyText(reply);
    line.valid = true;
    line.text = QString::fromLatin1(text.sliced(1));
    line.namesCpu = text.contains(QByteArrayView("CPU:"));
    return line;
}

QList<int> cpuTypesInLine(const QString &line)
{
    QList<int> types;
    for (const CpuRow &row : cpuTable) {
        // A plain substring test: "CPU: 6410" gives Cpu6410, but "5210" would also give Cpu210.
        if (line.contains(QLatin1String(row.number)))
            types.append(row.type);
    }
    return types;
}

QString cpuCodeForType(int type)
{
    for (const CpuRow &row : cpuTable) {
        if (row.type == type)
            return QString::fromLatin1(row.number);
    }
    return QString();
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
