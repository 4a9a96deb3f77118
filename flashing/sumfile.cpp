#include "flashing/sumfile.h"

namespace {
const int kHexDigits = 64;

bool isHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

QString plainName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    return name;
}

// False when `line` is no "<hex>", "<hex>  NAME" or "<hex> *NAME".
bool parseLine(const QByteArray &line, SumFile::Entry *entry)
{
    const QByteArray sum = line.left(kHexDigits);
    if (sum.size() != kHexDigits || !isHex(sum))
        return false;
    entry->sum = sum.toLower();
    const QByteArray rest = line.mid(kHexDigits);
    if (rest.trimmed().isEmpty()) {
        entry->name.clear();
        return true;
    }
    if (rest.size() < 3 || rest.at(0) != ' ' || (rest.at(1) != ' ' && rest.at(1) != '*'))
        return false;
    entry->name = plainName(QString::fromUtf8(rest.mid(2)));
    return !entry->name.isEmpty();
}
}

QByteArray SumFile::sumFor(const QString &name) const
{
    const QString wanted = plainName(name);
    for (const Entry &entry : entries) {
        if (entry.name.isEmpty() || entry.name == wanted)
            return entry.sum;
    }
    return QByteArray();
}

SumFile parseSumFile(const QByteArray &content, bool single)
{
    SumFile file;
    const QList<QByteArray> lines = content.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        SumFile::Entry entry;
        const bool tooMany = single && !file.entries.isEmpty();
        if (tooMany || !parseLine(line.trimmed(), &entry) || (!single && entry.name.isEmpty())) {
            file.entries.clear();
            file.badLine = i + 1;
            return file;
        }
        file.entries.append(entry);
    }
    if (single && file.entries.isEmpty())
        file.badLine = 1;
    return file;
}
