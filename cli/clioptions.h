#pragma once
// Every command and option of tessalink-cli, and which command takes which
// option: the one table the parser, --help, the manual page and the shell
// completions are made from.

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

// A command word with its --help line and the words that follow it.
struct CliCommandEntry {
    QString name;
    QString description;
    QStringList arguments;            // e.g. {"file"}: exactly these follow the command word
    QStringList argumentDescriptions; // one per argument
};

struct CliOptions {
    // Every command.
    QCommandLineOption json{"json", "Write only JSON Lines on stdout: one JSON object per event "
                                    "(schema 1, see the manual page)."};
    QCommandLineOption plain{"plain", "Plain lines as in a CI log, none redrawn in place, whatever stdout is "
                                      "(as with TERM=dumb)."};
    QCommandLineOption wait{"wait", "Wait up to <seconds> for a board to appear.", "seconds"};
    QCommandLineOption device{"device",
                              "Use the board on <port> (as 'list' shows it), or serial:<text> "
                              "for the board with that USB serial number.",
                              "port"};
    QCommandLineOption log{"log", "Also append every event, with its time and port, to <file>.", "file"};
    // Every command but list.
    QCommandLineOption all{"all", "Run on every board present, all at once."};
    QCommandLineOption count{"count",
                             "With --all: wait (up to --wait seconds) for <n> boards before "
                             "starting.",
                             "n"};
    // flash
    QCommandLineOption images{"images",
                              "The images directory (holds Corvidstone.ini), or a .tar, .tar.gz, .tar.xz or "
                              ".zip holding it.",
                              "dir"};
    QCommandLineOption system{"system", "android, wince, linux or ubuntu.", "system"};
    QCommandLineOption only{"only", "Flash only these entries (comma-separated).", "entries"};
    QCommandLineOption skip{"skip", "Leave these entries out (comma-separated).", "entries"};
    QCommandLineOption lowFormat{"low-format", "Low format the flash first: the whole flash is erased."};
    QCommandLineOption noLowFormat{"no-low-format", "No low format, whatever Corvidstone.ini says."};
    QCommandLineOption hdmi{"hdmi", "Enable HDMI with resolution <mode>.", "mode"};
    QCommandLineOption lcd{"lcd", "The LCD type, as the LCD-Type line of the file.", "type"};
    QCommandLineOption skipCali{"skip-cali", "Skip the touch-screen calibration."};
    QCommandLineOption watch{"watch", "With --all: flash every board as it arrives, once per arrival, "
                                      "until Ctrl+C."};
    // flash, run, install
    QCommandLineOption dryRun{"dry-run", "Check and print the steps and files; send nothing."};
    // run, install
    QCommandLineOption address{"address", "RAM address (hex) to load the user bin at.", "hex"};
    QCommandLineOption hyperload{"hyperload", "Install this Hyperload as well.", "file"};

    // The words --system takes.
    static QStringList systems();

    // The commands, in the order --help names them.
    static const QList<CliCommandEntry> &commands();
    // The command called `name`, or null.
    static const CliCommandEntry *command(const QString &name);

    // The options `command` takes, in --help order; empty for no command,
    // for "console", which takes options of its own (consoleHelp()), and
    // for "udev", which takes none.
    QList<const QCommandLineOption *> forCommand(const QString &command) const;
    // Every option, each once.
    QList<const QCommandLineOption *> every() const;
};
