#pragma once
// How tessalink-cli writes stdout: JSON Lines with --json; plain lines
// with --plain, under TERM=dumb, or when stdout is no terminal (a pipe, a
// file, a CI log); otherwise lines redrawn in place. A board-farm engine
// runs the program under a pseudo-terminal and keeps every byte in its
// log, so a redraw there is noise, not progress.

#include "cli/clioutput.h"

#include <QString>
#include <QStringList>

// Whether `option` ("--plain") stands among the arguments before a "--".
bool optionGiven(const QStringList &arguments, const QString &option);

CliOutput::Style chooseOutputStyle(bool json, bool plain, bool stdoutIsTerminal, const QString &term);
