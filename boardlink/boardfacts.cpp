#include "boardlink/boardfacts.h"

namespace {
const QStringList kMemoryNames = {"RAM", "DDR", "DDR2", "DDR3", "SDRAM", "MEMORY", "MEM"};
const QStringList kStorageNames = {"EMMC", "NAND", "FLASH", "INAND"};
}

BoardFacts boardFactsFrom(const QString &hwInfo)
{
    BoardFacts facts;
    facts.lines = hwInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the board's header, not a fact.
    for (qsizetype i = 1; i < facts.lines.size(); ++i) {
        const QString &line = facts.lines.at(i);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed().toUpper();
        const QString value = line.mid(colon + 1).trimmed();
        if (name == QLatin1String("CPU") && facts.cpuName.isEmpty())
            facts.cpuName = value;
        else if (kMemoryNames.contains(name) && facts.memory.isEmpty())
            facts.memory = value;
        else if (kStorageNames.contains(name) && facts.storage.isEmpty())
            facts.storage = value;
    }
    return facts;
}

QString usbSpeedName(UsbSpeed speed)
{
    switch (speed) {
    case UsbSpeed::Low: return QStringLiteral("low");
    case UsbSpeed::Full: return QStringLiteral("full");
    case UsbSpeed::High: return QStringLiteral("high");
    case UsbSpeed::Super: return QStringLiteral("super");
    case UsbSpeed::Unknown: break;
    }
    return QStringLiteral("unknown");
}
