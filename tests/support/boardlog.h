#pragma once
// Reading what the simulated board was sent: its command log as the
// operations and the announced files the tests compare.

#include <QString>
#include <QStringList>

// The operations of the log ("CRVS ..." lines), in order.
inline QStringList boardOperations(const QStringList &commandLog)
{
    QStringList ops;
    for (const QString &line : commandLog) {
        if (line.startsWith(QLatin1String("CRVS ")))
            ops << line;
    }
    return ops;
}

// The tags of the files the operations announce (a tag and a size; not the
// LCD type or the user bin's address, which carry an argument too).
inline QStringList announcedTags(const QStringList &operations)
{
    QStringList tags;
    for (const QString &op : operations) {
        const QStringList parts = op.split(QLatin1Char(' '));
        if (parts.size() == 3 && !parts.at(2).isEmpty() && parts.at(1) != QLatin1String("lcdt")
            && parts.at(1) != QLatin1String("abin"))
            tags << parts.at(1);
    }
    return tags;
}
