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
    QString hdmiMode;         // non-empty: HDMI on with this mode
    QString lcdType;          // non-empty: taken as the file's "LCD-Type" value
    bool skipCali = false;    // "skipcali=y" in the kernel command line
};

// The name of an entry on the command line: its configuration key, or its
// label without the closing ": " (matched without regard to case).
bool entryMatchesName(const ViewEntry &entry, const QString &name);
// The first of `names` that no entry of `kind` answers to, or empty.
QString unknownEntryName(int kind, const QStringList &names);

// The view of `kind` loaded from `imagesDir` (its board configuration file)
// with the board of `cpuType` (0: none yet) and hardware information
// `hwInfo` attached, then `options` applied.
SelectionState selectionFromConfig(int kind, const QString &imagesDir, int cpuType,
                                   const QString &hwInfo, const SelectionOptions &options);
