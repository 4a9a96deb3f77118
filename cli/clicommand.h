#pragma once
// The commands of tessalink-cli, each from its parsed command line to its
// exit code.

#include "boardlink/boardlist.h"
#include "cli/clisession.h"
#include "flashing/flashsteps.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <functional>

class TerminationSignals;

// Every option any command takes.
struct CliOptions {
    QCommandLineOption json{"json", "One JSON object per line for each event."};
    QCommandLineOption wait{"wait", "Wait up to <seconds> for a board to appear.", "seconds"};
    QCommandLineOption device{"device", "Use the board on <port>.", "port"};
    QCommandLineOption all{"all", "Run on every board present, all at once."};
    QCommandLineOption images{"images", "The images directory (holds Corvidstone.ini).", "dir"};
    QCommandLineOption system{"system", "android, wince, linux or ubuntu.", "system"};
    QCommandLineOption only{"only", "Flash only these entries (comma-separated).", "entries"};
    QCommandLineOption skip{"skip", "Leave these entries out (comma-separated).", "entries"};
    QCommandLineOption lowFormat{"low-format", "Low format the flash first."};
    QCommandLineOption hdmi{"hdmi", "Enable HDMI with resolution <mode>.", "mode"};
    QCommandLineOption lcd{"lcd", "The LCD type, as the LCD-Type line of the file.", "type"};
    QCommandLineOption skipCali{"skip-cali", "Skip the touch-screen calibration."};
    QCommandLineOption dryRun{"dry-run", "Print the steps and files; use no board."};
    QCommandLineOption address{"address", "RAM address (hex) to load the user bin at.", "hex"};
    QCommandLineOption hyperload{"hyperload", "Install this Hyperload as well.", "file"};
};

// Says what was wrong with the command line; the usage exit code.
int usageError(const QString &text);

class CliCommand
{
public:
    CliCommand(QCommandLineParser &p, const CliOptions &o, CliSession::OutputStyle s,
               TerminationSignals &stop);
    // Each returns the exit code.
    int flash();
    int userBin(int kind);   // UserBinRunView: run; UserBinInstallView: install
    int list();
    int info();
    int boot();

    // How bad each exit code is, to give one code for several boards:
    // interrupted, then a board failed or lost, no resources, access
    // denied, no board, a file problem, a usage error, and success last.
    static int mostSevere(const QList<int> &codes);

private:
    // What a command does on one board that was found: `start` gives ExitOk
    // once the work is under way, `finish` waits for its end.
    struct BoardWork {
        std::function<int(CliSession &)> start;
        std::function<int(CliSession &)> finish;
    };
    // On the board the command line chooses, or with --all on every board
    // at once; the exit code.
    int onBoards(const BoardWork &work);
    int onOneBoard(const BoardWork &work);
    int onAllBoards(const BoardWork &work);
    // The boards present, waiting up to --wait for the first to appear.
    QList<PresentBoard> waitForPresent() const;
    void sayNoBoardOn(const QString &port) const;
    int usbUnavailable() const;
    int waitSeconds() const;
    void watchStop(CliSession &session) const;
    static QString entryNames(int kind);
    SelectionState userBinSelection(int kind, const QString &file, const QString &address,
                                    int cpuType) const;

    QCommandLineParser &parser;
    const CliOptions &opt;
    CliSession::OutputStyle style;
    TerminationSignals &stopSignals;
};
