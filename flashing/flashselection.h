#pragma once
// The selection a configuration view holds after loading an images
// directory and meeting the attached board, built without the view, so the
// command line flashes exactly what the view would.

#include "flashing/flashsteps.h"

#include <QString>
#include <QStringList>

// What the user may change on top of the configuration file.
struct SelectionOptions {
    QStringList only;         // entry names: keep just these checked
    QStringList skip;         // entry names: uncheck these
    bool lowFormat = false;   // low format even when the file says no
    bool noLowFormat = false; // no low format even when the file says yes
    QString hdmiMode;         // non-empty: HDMI on with this mode
    QString lcdType;          // non-empty: taken as the file's "LCD-Type" value
    bool skipCali = false;    // "skipcali=y" in the kernel command line
};

// The name of an entry on the command line: its configuration key, or its
// label without the closing ": " (matched without regard to case).
bool entryMatchesName(const ViewEntry &entry, const QString &name);
// The first of `names` that no entry of `kind` answers to, or empty.
QString unknownEntryName(int kind, const QStringList &names);

// Whether `options` narrow the run to some of the file's entries.
bool selectionIsNarrowed(const SelectionOptions &options);
// The entries of `kind` that `options` leave to flash whatever the file
// holds, in display order.
QList<ViewEntry> entriesLeftBy(int kind, const SelectionOptions &options);
// The labels of the entries checked in `state`.
QStringList checkedEntries(const SelectionState &state);

// The view of `kind` loaded from `imagesDir` (its board configuration file)
// with the board of `cpuType` (0: none yet) and hardware information
// `hwInfo` attached, then `options` applied. A low format erases the whole
// flash, so a narrowed run never has one unless `options.lowFormat` asks;
// a full run follows the file unless `options.noLowFormat` says no.
SelectionState selectionFromConfig(int kind, const QString &imagesDir, int cpuType,
                                   const QString &hwInfo, const SelectionOptions &options);
