#include "cli/outputstyle.h"

bool optionGiven(const QStringList &arguments, const QString &option)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == option)
            return true;
    }
    return false;
}

CliOutput::Style chooseOutputStyle(bool json, bool plain, bool stdoutIsTerminal, const QString &term)
{
    if (json)
        return CliOutput::Json;
    if (plain || !stdoutIsTerminal || term == QLatin1String("dumb"))
        return CliOutput::Plain;
    return CliOutput::Terminal;
}
