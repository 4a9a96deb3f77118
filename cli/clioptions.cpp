#include "cli/clioptions.h"

namespace {
// Which commands take each option.
struct OptionRow {
    QCommandLineOption CliOptions::*option;
    QStringList commands;
};

const QStringList kBoardCommands = {"info", "flash", "run", "install", "boot"};
// The commands that talk to boards in download mode; the console reads
// options of its own (see consoleHelp()).
const QStringList kDownloadModeCommands = kBoardCommands + QStringList{"list"};

const QList<OptionRow> &optionTable()
{
    static const QList<OptionRow> rows = {
        {&CliOptions::json, kDownloadModeCommands},
        {&CliOptions::plain, kDownloadModeCommands},
        {&CliOptions::wait, kDownloadModeCommands},
        {&CliOptions::device, kDownloadModeCommands},
        {&CliOptions::log, kDownloadModeCommands},
        // list takes --all as well: it lists every board anyway.
        {&CliOptions::all, kDownloadModeCommands},
        {&CliOptions::count, kBoardCommands},
        {&CliOptions::images, {"flash"}},
        {&CliOptions::system, {"flash"}},
        {&CliOptions::only, {"flash"}},
        {&CliOptions::skip, {"flash"}},
        {&CliOptions::lowFormat, {"flash", "install"}},
        {&CliOptions::noLowFormat, {"flash"}},
        {&CliOptions::hdmi, {"flash"}},
        {&CliOptions::lcd, {"flash"}},
        {&CliOptions::skipCali, {"flash"}},
        {&CliOptions::watch, {"flash"}},
        {&CliOptions::address, {"run", "install"}},
        {&CliOptions::hyperload, {"install"}},
        {&CliOptions::dryRun, {"flash", "run", "install"}},
    };
    return rows;
}
}

const QList<CliCommandEntry> &CliOptions::commands()
{
    static const QList<CliCommandEntry> entries = {
        {"list", "List the boards in USB download mode.", {}, {}},
        {"info", "Print the board's hardware information.", {}, {}},
        {"flash", "Flash an operating system.", {}, {}},
        {"run", "Download a user bin and run it.", {"file"}, {"The user bin."}},
        {"install", "Install a user bin to flash.", {"file"}, {"The user bin."}},
        {"boot", "Boot the board (Quick Boot).", {}, {}},
        // Its words are read by the console itself: 'console --help'.
        {"console", "The board's serial console (interactive, or --expect and --send).", {}, {}},
        {"udev", "Print the udev rules that give users the boards, and the steps to install them.", {}, {}},
    };
    return entries;
}

QStringList CliOptions::systems() { return {"android", "wince", "linux", "ubuntu"}; }

const CliCommandEntry *CliOptions::command(const QString &name)
{
    for (const CliCommandEntry &entry : commands()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QList<const QCommandLineOption *> CliOptions::forCommand(const QString &command) const
{
    QList<const QCommandLineOption *> options;
    if (!CliOptions::command(command))
        return options;
    for (const OptionRow &row : optionTable()) {
        if (row.commands.contains(command))
            options.append(&(this->*row.option));
    }
    return options;
}

QList<const QCommandLineOption *> CliOptions::every() const
{
    QList<const QCommandLineOption *> options;
    for (const OptionRow &row : optionTable())
        options.append(&(this->*row.option));
    return options;
}
