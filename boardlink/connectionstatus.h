#pragma once
// The texts that sum up a board for the status line and the command line.

#include <QString>

// The text for a connected board, summarising the values of the hardware
// information report `hwInfo`: its header line is skipped, every further
// "name: value" line adds its trimmed value (colons in the value kept).
QString connectedStatusText(const QString &hwInfo);

// The text while no board is connected.
QString notConnectedStatusText();
