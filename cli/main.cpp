// tessalink-cli: list, inspect and flash boards in USB download mode from a
// shell or a script, with the same steps, files and rules as the window.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clisession.h"
#include "cli/udevcommand.h"
#include "process/terminationsignals.h"
#include "sim/usbbackendchoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

const char kExitCodes[] =
    "Exit codes:\n"
    "  0    success\n"
    "  1    the board failed, or was lost, during the run\n"
    "  2    usage error\n"
    "  3    no board in USB download mode, none on --device PORT, or several without\n"
    "       --device or --all\n"
    "  4    a board was found but access was denied ('tessalink-cli udev' says what\n"
    "       to do); 'list' gives 4 when any board listed was denied\n"
    "  5    a file or configuration problem, found before anything was sent (an\n"
    "       image whose SHA-256 disagrees with its sum file, or a malformed sum file)\n"
    "  124  console: an --expect did not match in time\n"
    "  130  interrupted (SIGINT, SIGTERM); the board may hold a partial image\n"
    "With --all (and for 'list') the code is the most severe of the boards': 130,\n"
    "then 1, 4, 3, 5; 0 only when every board succeeded.\n";

const QStringList kCommands = {"list", "info", "flash", "run", "install", "boot", "console", "udev"};

void printOut(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

void addCommandOptions(QCommandLineParser &parser, const CliOptions &o, const QString &command)
{
    parser.addOption(o.device);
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

int runCommand(const QString &command, QCommandLineParser &parser, const CliOptions &o,
               TerminationSignals &stop)
{
    if (parser.isSet(o.device) && parser.isSet(o.all))
        return usageError(QStringLiteral("--device and --all exclude each other."));
    if (parser.isSet(o.device) && parser.value(o.device).isEmpty())
        return usageError(QStringLiteral("--device needs a port, as 'list' shows it."));
    if (parser.isSet(o.wait)) {
        bool ok = false;
        if (parser.value(o.wait).toInt(&ok) < 0 || !ok)
            return usageError(QStringLiteral("--wait needs a number of seconds."));
    }
    const CliSession::OutputStyle style = parser.isSet(o.json) ? CliSession::Json
        : isatty(fileno(stdout))                               ? CliSession::Terminal
                                                               : CliSession::Plain;
    CliCommand run(parser, o, style, stop);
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

    CliOptions options;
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
    // The serial console needs no board in download mode: its own options.
    if (command == QLatin1String("console"))
        return runConsole(arguments.mid(arguments.indexOf(command) + 1));
    if (command == QLatin1String("udev"))
        return runUdevCommand(arguments);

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