#pragma once
// What a board's hardware information says of it, for the command line's
// `list` and JSON events and for the window's list of boards: the lines are
// the board's own ("name: value"), so the names are matched loosely and a
// fact a board does not report is left empty.

#include "boardlink/usbbackend.h"

#include <QString>
#include <QStringList>

struct BoardFacts {
    QString cpuName;   // the value of the "CPU" line
    QString memory;    // of a RAM, DDR, SDRAM or memory line
    QString storage;   // of an eMMC, NAND or flash line
    QStringList lines; // every line, the header first
};
BoardFacts boardFactsFrom(const QString &hwInfo);

// "low", "full", "high", "super" or "unknown".
QString usbSpeedName(UsbSpeed speed);
