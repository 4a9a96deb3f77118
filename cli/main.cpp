// tessalink-cli: list, inspect and flash boards in USB download mode from a
// shell or a script, with the same steps, files and rules as the window.

#include "boardlink/boardlink.h"
#include "cli/clisession.h"
#include "flashing/flashselection.h"
#include "flashing/imagesconfig.h"
#include "mainwindow/connectionstatus.h"
#include "process/terminationsignals.h"
#include "sim/usbbackendchoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Without --wait a board already attached still takes a poll or two to be
// found and to report its hardware information.
const int kDefaultWaitSeconds = 3;

const char kExitCodes[] =
    "Exit codes:\n"
    "  0    success\n"
    "  1    the board failed, or was lost, during the run\n"
    "  2    usage error\n"
    "  3    no board in USB download mode\n"
    "  4    a board was found but access was denied (install the udev rules)\n"
    "  5    a file or configuration problem, found before anything was sent\n"
    "  130  interrupted (SIGINT, SIGTERM); the board may hold a partial image\n";

const QStringList kCommands = {"list", "info", "flash", "run", "install", "boot"};

void printErr(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void printOut(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

int usageError(const QString &text)
{
    printErr(QStringLiteral("tessalink-cli: %1\nTry 'tessalink-cli --help'.").arg(text));
    return ExitUsage;
}

struct Options {
    QCommandLineOption json{"json", "One JSON object per line for each event."};
    QCommandLineOption wait{"wait", "Wait up to <seconds> for a board to appear.", "seconds"};
    QCommandLineOption device{"device", "Use the board on <port>.", "port"};
    QCommandLineOption all{"all", "Every board at once."};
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

void addCommandOptions(QCommandLineParser &parser, const Options &o, const QString &command)
{
    if (command != QLatin1String("list"))
        parser.addOption(o.device);
    if (command == QLatin1String("list"))
        parser.addOption(o.all);
    if (command == QLatin1String("flash")) {
        parser.addPositionalArgument(command, QStringLiteral("Flash an operating system."));
        for (const QCommandLineOption *option :
             {&o.images, &o.system, &o.only, &o.skip, &o.lowFormat, &o.hdmi, &o.lcd, &o.skipCali})
            parser.addOption(*option);
    } else if (command == QLatin1String("run") || command == QLatin1String("install")) {
        parser.addPositionalArgument(command, command == QLatin1String("run")
                                                  ? QStringLiteral("Download a user bin and run it.")
                                                  : QStringLiteral("Install a user bin to flash."));
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The user bin."));
        parser.addOption(o.address);
        if (command == QLatin1String("install")) {
            parser.addOption(o.hyperload);
            parser.addOption(o.lowFormat);
        }
    } else if (command == QLatin1String("list")) {
        parser.addPositionalArgument(command, QStringLiteral("List the boards in USB download mode."));
    } else if (command == QLatin1String("info")) {
        parser.addPositionalArgument(command, QStringLiteral("Print the board's hardware information."));
    } else {
        parser.addPositionalArgument(command, QStringLiteral("Boot the board (Quick Boot)."));
    }
    if (command == QLatin1String("flash") || command == QLatin1String("run")
        || command == QLatin1String("install"))
        parser.addOption(o.dryRun);
}

int viewKindForSystem(const QString &system)
{
    if (system == QLatin1String("android"))
        return AndroidView;
    if (system == QLatin1String("wince"))
        return WinCEView;
    if (system == QLatin1String("linux"))
        return LinuxView;
    if (system == QLatin1String("ubuntu"))
        return UbuntuView;
    return -1;
}

QStringList listValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &value : parser.values(option))
        names += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return names;
}

void printSteps(const QList<FlashStep> &steps)
{
    for (int i = 0; i < steps.size(); ++i)
        printOut(QStringLiteral("%1. %2 %3").arg(i + 1).arg(steps.at(i).name.trimmed(), steps.at(i).arg));
}

// Builds the steps of the selection; on a problem says so and gives the code.
int stepsOf(const SelectionState &selection, QList<FlashStep> &steps)
{
    const StepList list = buildStepList(selection);
    if (!list.ok()) {
        printErr(stepListFailureMessage(list.failure));
        return ExitFileProblem;
    }
    steps = list.steps;
    return ExitOk;
}

int runSteps(CliSession &session, const QList<FlashStep> &steps, int kind, int mode)
{
    if (!FlashSequence::stepsCanStart(steps, session.link()->cpuTypeValue(), mode)) {
        session.error(QCoreApplication::translate("TConfigView", "An error occurred during flashing."));
        return ExitBoardFailed;
    }
    return session.run(steps, kind, mode);
}

class Command
{
public:
    Command(QCommandLineParser &p, const Options &o, CliSession::OutputStyle s,
            TerminationSignals &stop)
        : parser(p), opt(o), style(s), stopSignals(stop)
    {
    }

    int waitSeconds() const
    {
        return parser.isSet(opt.wait) ? parser.value(opt.wait).toInt() : kDefaultWaitSeconds;
    }

    int flash()
    {
        const int kind = viewKindForSystem(parser.value(opt.system));
        if (kind < 0)
            return usageError(QStringLiteral("--system must be android, wince, linux or ubuntu."));
        if (!parser.isSet(opt.images))
            return usageError(QStringLiteral("flash needs --images DIR."));
        SelectionOptions choice;
        choice.only = listValue(parser, opt.only);
        choice.skip = listValue(parser, opt.skip);
        const QString unknown = unknownEntryName(kind, choice.only + choice.skip);
        if (!unknown.isEmpty())
            return usageError(QStringLiteral("no entry \"%1\"; the entries are: %2")
                                  .arg(unknown, entryNames(kind)));
        choice.lowFormat = parser.isSet(opt.lowFormat);
        choice.hdmiMode = parser.value(opt.hdmi);
        if (!choice.hdmiMode.isEmpty() && !hdmiModeNames().contains(choice.hdmiMode))
            return usageError(QStringLiteral("--hdmi must be one of: %1")
                                  .arg(hdmiModeNames().join(QLatin1String(", "))));
        choice.lcdType = parser.value(opt.lcd);
        choice.skipCali = parser.isSet(opt.skipCali);
        const QString dir = parser.value(opt.images);
        if (!QFile::exists(QDir(dir).filePath(QString::fromLatin1(kBoardConfigFileName)))) {
            printErr(QCoreApplication::translate(
                "TConfigView", "Incorrect directory, Cannot find the file \"Corvidstone.ini\"."));
            return ExitFileProblem;
        }
        QList<FlashStep> steps;
        if (parser.isSet(opt.dryRun)) {
            const int code = stepsOf(selectionFromConfig(kind, dir, 0, QString(), choice), steps);
            if (code == ExitOk)
                printSteps(steps);
            return code;
        }
        CliSession session(style);
        watchStop(session);
        if (const int code = session.waitForBoard(waitSeconds()))
            return code;
        BoardLink *link = session.link();
        const SelectionState selection =
            selectionFromConfig(kind, dir, link->cpuTypeValue(), link->hwInfo(), choice);
        if (const int code = stepsOf(selection, steps))
            return code;
        return runSteps(session, steps, kind, FlashMode);
    }

    int userBin(int kind)
    {
        const QStringList files = parser.positionalArguments().mid(1);
        if (files.size() != 1)
            return usageError(QStringLiteral("give one user bin file."));
        QString address = parser.value(opt.address);
        if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            address.remove(0, 2);
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
        if (parser.isSet(opt.address) && !hex.match(address).hasMatch())
            return usageError(QStringLiteral("--address must be a hexadecimal number."));
        const int mode = kind == UserBinRunView ? DownloadAndRunMode : FlashMode;
        QList<FlashStep> steps;
        if (parser.isSet(opt.dryRun)) {
            const int code = stepsOf(userBinSelection(kind, files.first(), address, 0), steps);
            if (code == ExitOk)
                printSteps(steps);
            return code;
        }
        CliSession session(style);
        watchStop(session);
        if (const int code = session.waitForBoard(waitSeconds()))
            return code;
        const SelectionState selection =
            userBinSelection(kind, files.first(), address, session.link()->cpuTypeValue());
        if (const int code = stepsOf(selection, steps))
            return code;
        return runSteps(session, steps, kind, mode);
    }

    int list()
    {
        CliSession session(style);
        watchStop(session);
        if (const int code = session.waitForBoard(waitSeconds()))
            return code;
        printOut(QStringLiteral("usb\t%1").arg(connectedStatusText(session.link()->hwInfo())));
        return ExitOk;
    }

    int info()
    {
        CliSession session(style);
        watchStop(session);
        if (const int code = session.waitForBoard(waitSeconds()))
            return code;
        printOut(session.link()->hwInfo().trimmed());
        return ExitOk;
    }

    int boot()
    {
        CliSession session(style);
        watchStop(session);
        if (const int code = session.waitForBoard(waitSeconds()))
            return code;
        return session.boot();
    }

private:
    void watchStop(CliSession &session) const
    {
        QObject::connect(&stopSignals, &TerminationSignals::arrived, &session, &CliSession::interrupt);
    }

    static QString entryNames(int kind)
    {
        QStringList names;
        for (const ViewEntry &entry : entriesForKind(kind))
            names << entry.configKey;
        return names.join(QLatin1String(", "));
    }

    SelectionState userBinSelection(int kind, const QString &file, const QString &address,
                                    int cpuType) const
    {
        SelectionState state;
        state.kind = kind;
        state.hasLowFormat = kind != UserBinRunView;
        state.lowFormat = state.hasLowFormat && parser.isSet(opt.lowFormat);
        state.hasRamAddress = true;
        state.ramAddress = address.isEmpty() ? defaultRamAddress(cpuType) : address;
        const QString hyperload = parser.value(opt.hyperload);
        for (const ViewEntry &entry : entriesForKind(kind)) {
            if (entry.role == EntryRole::UserBin)
                state.entries.append({entry.label, true, file});
            else
                state.entries.append({entry.label, !hyperload.isEmpty(), hyperload});
        }
        return state;
    }

    QCommandLineParser &parser;
    const Options &opt;
    CliSession::OutputStyle style;
    TerminationSignals &stopSignals;
};

int runCommand(const QString &command, QCommandLineParser &parser, const Options &o,
               TerminationSignals &stop)
{
    const bool isList = command == QLatin1String("list");
    if ((!isList && parser.isSet(o.device)) || (isList && parser.isSet(o.all)))
        return usageError(QStringLiteral("--device and --all are not supported yet."));
    if (parser.isSet(o.wait)) {
        bool ok = false;
        if (parser.value(o.wait).toInt(&ok) < 0 || !ok)
            return usageError(QStringLiteral("--wait needs a number of seconds."));
    }
    const CliSession::OutputStyle style = parser.isSet(o.json) ? CliSession::Json
        : isatty(fileno(stdout))                               ? CliSession::Terminal
                                                               : CliSession::Plain;
    Command run(parser, o, style, stop);
    if (command == QLatin1String("flash"))
        return run.flash();
    if (command == QLatin1String("run"))
        return run.userBin(UserBinRunView);
    if (command == QLatin1String("install"))
        return run.userBin(UserBinInstallView);
    if (command == QLatin1String("list"))
        return run.list();
    if (command == QLatin1String("info"))
        return run.info();
    return run.boot();
}

QString description()
{
    return QStringLiteral("Talks to boards in USB download mode.\n\nCommands: %1\n"
                          "'tessalink-cli COMMAND --help' describes each.\n\n%2")
        .arg(kCommands.join(QLatin1String(", ")), QString::fromLatin1(kExitCodes));
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessalink-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINK_VERSION));
    const QStringList arguments = QCoreApplication::arguments();

    Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(options.json);
    parser.addOption(options.wait);
    parser.addPositionalArgument(QStringLiteral("command"), kCommands.join(QLatin1String(", ")));
    parser.parse(arguments);
    const QString command = parser.positionalArguments().value(0);
    if (command.isEmpty() && parser.isSet(version)) {
        printOut(QStringLiteral("tessalink-cli %1").arg(QCoreApplication::applicationVersion()));
        return ExitOk;
    }
    if (command.isEmpty() && parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (command.isEmpty())
        return usageError(QStringLiteral("no command given."));
    if (!kCommands.contains(command))
        return usageError(QStringLiteral("unknown command \"%1\".").arg(command));

    parser.clearPositionalArguments();
    parser.setApplicationDescription(QString::fromLatin1(kExitCodes));
    addCommandOptions(parser, options, command);
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (!useUsbBackendFromEnvironment())
        return ExitUsage;
    TerminationSignals signalsToStop;
    return runCommand(command, parser, options, signalsToStop);
}
