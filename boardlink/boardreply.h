#pragma once
// Reading the bootloader's replies: plain functions over the bytes a board
// sent, so every check can be tried on any input without a board.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The reply as the bootloader means it: its text up to the first NUL.
QByteArrayView replyText(const QByteArray &reply);

// Whether the reply's text is exactly `expected`.
bool replyIs(const QByteArray &reply, const char *expected);

// One line of the hardware information report. A reply to "GETHW <digit>"
// that carries a line starts with a blank; any other reply ends the report.
struct HwInfoLine {
    bool valid = false;
    QString text;          // the line without its leading blank
    bool namesCpu = false; // the line holds "CPU:"
};
HwInfoLine hwInfoLine(const QByteArray &reply);

// The CPU types (CpuType, the 1-based rows of the CPU table) whose processor number
// occurs in `line`, in table order; every one of them is a match.
QList<int> cpuTypesInLine(const QString &line);
// The processor number of a CPU type ("4412"); empty for 0 or a type
// outside the table.
QString cpuCodeForType(int type);

// The answer to "GETINFO" while a transfer is finishing: "1 " when the
// board is idle, "0 " while it still works, then a text to log.
struct IdleStatus {
    bool valid = false;
    bool idle = false;
    QByteArray text;
};
IdleStatus idleStatus(const QByteArray &reply);
