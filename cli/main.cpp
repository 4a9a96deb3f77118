// tessalink-cli: list, inspect and flash boards in USB download mode from a
// shell or a script, with the same steps, files and rules as the window.

#include "cli/clicommand.h"
#include "cli/cliconsole.h"
#include "cli/clioptions.h"
#include "cli/clioutput.h"
#include "cli/outputstyle.h"
#include "cli/udevcommand.h"
#include "process/terminationsignals.h"
#include "settings/sessionlog.h"
#include "sim/usbbackendchoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <climits>
#include <csignal>
#include <cstdio>
#include <new>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows runtime spells these with an underscore; the macros let runCommand() use one
// spelling on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

const char kExitCodes[] = "Exit codes:\n"
                          "  0    success\n"
                          "  1    the board failed, or was lost, during the run, or its CPU cannot take it\n"
                          "  2    usage error: a word the command does not take, an option the board\n"
                          "       cannot honour, or a selection that leaves nothing to flash\n"
                          "  3    no board in USB download mode, none on --device, several without\n"
                          "       --device or --all, or a board that does not answer\n"
                          "  4    a board was found but may not be opened: access denied ('tessalink-cli\n"
                          "       udev' says what to do) or in use by another program; 'list' gives 4\n"
                          "       when any board listed is\n"
                          "  5    a file or configuration problem, found before anything was sent (a\n"
                          "       missing, unreadable, irregular or too large image, a bad\n"
                          "       Corvidstone.ini, an image whose SHA-256 disagrees with its sum\n"
                          "       file, a malformed sum file)\n"
                          "  6    a thread, a file or memory the run needs could not be had (see ulimit),\n"
                          "       or the USB stack could not start\n"
                          "  124  console: an --expect did not match in time\n"
                          "  130  interrupted (SIGINT, SIGTERM, or stdout closed); the board may hold a\n"
                          "       partial image\n"
                          "With --all, --watch and for 'list' the code is the most severe of the\n"
                          "boards': 130, then 1, 6, 4, 3, 5, 2; 0 only when every board succeeded.\n";

// QTimer counts milliseconds in an int.
const int kLongestWaitSeconds = INT_MAX / 1000;

// What each command word runs; a new command is one row here and one in
// CliOptions::commands().
using Handler = CliOutcome (CliCommand::*)();
const QMap<QString, Handler> &handlers()
{
    static const QMap<QString, Handler> table = {
        {"list", &CliCommand::list}, {"info", &CliCommand::info},       {"flash", &CliCommand::flash},
        {"run", &CliCommand::run},   {"install", &CliCommand::install}, {"boot", &CliCommand::boot},
    };
    return table;
}

QStringList commandNames()
{
    QStringList names;
    for (const CliCommandEntry &entry : CliOptions::commands())
        names << entry.name;
    return names;
}

QString topDescription()
{
    return QStringLiteral("Talks to boards in USB download mode.\n\nCommands: %1\n"
                          "'tessalink-cli COMMAND --help' describes each.\n\n%2")
        .arg(commandNames().join(QLatin1String(", ")), QString::fromLatin1(kExitCodes));
}

// Where the word "console" stands when it is the command: the serial
// console reads the words after it with options of its own. -1 otherwise.
int consoleWordAt(const QStringList &arguments)
{
    CliOptions options;
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption *option : options.every())
        parser.addOption(*option);
    parser.parse(arguments);
    if (parser.positionalArguments().value(0) != QLatin1String("console"))
        return -1;
    return int(arguments.indexOf(QStringLiteral("console"), 1));
}

QString commandHelp(const CliOptions &options, const CliCommandEntry &entry)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kExitCodes));
    parser.addHelpOption();
    for (const QCommandLineOption *option : options.forCommand(entry.name))
        parser.addOption(*option);
    parser.addPositionalArgument(entry.name, entry.description);
    for (int i = 0; i < entry.arguments.size(); ++i)
        parser.addPositionalArgument(entry.arguments.at(i), entry.argumentDescriptions.value(i));
    return parser.helpText();
}

// Help and the version go where the output goes: as text, or as an event.
void showText(CliOutput &output, const QString &text)
{
    if (output.json())
        output.event(QStringLiteral("help"), {{QStringLiteral("text"), text}});
    else
        std::fputs(text.toLocal8Bit().constData(), stdout);
}

bool wantsJson(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

// The first option given that `command` does not take, or empty.
QString optionNotTaken(const QCommandLineParser &parser, const CliOptions &options, const QString &command)
{
    const QList<const QCommandLineOption *> taken = options.forCommand(command);
    for (const QString &name : parser.optionNames()) {
        for (const QCommandLineOption *option : options.every()) {
            if (option->names().contains(name) && !taken.contains(option))
                return name;
        }
    }
    return QString();
}

// The words after the command word: exactly what it takes.
CliOutcome checkWords(CliOutput &output, const QCommandLineParser &parser, const CliOptions &options,
                      const CliCommandEntry &entry)
{
    const QStringList words = parser.positionalArguments().mid(1);
    if (words.size() < entry.arguments.size())
        return usageError(output, QStringLiteral("give one user bin file."));
    if (words.size() == entry.arguments.size())
        return CliOutcome::success();
    const QString stray = words.at(entry.arguments.size());
    if (!entry.arguments.isEmpty())
        return usageError(output, QStringLiteral("give one user bin file, not also \"%1\".").arg(stray));
    QString text =
        QStringLiteral("unexpected \"%1\": %2 takes no words besides its options.").arg(stray, entry.name);
    if (parser.isSet(options.only) || parser.isSet(options.skip))
        text += QStringLiteral(" Entries for --only and --skip are separated by commas, without spaces: "
                               "--skip A,B.");
    return usageError(output, text);
}

// What the options say together, before any board is looked for.
CliOutcome checkOptions(CliOutput &output, const QCommandLineParser &parser, const CliOptions &o)
{
    if (parser.isSet(o.device) && parser.isSet(o.all))
        return usageError(output, QStringLiteral("--device and --all exclude each other."));
    if (parser.isSet(o.device)
        && (parser.value(o.device).isEmpty() || parser.value(o.device) == QLatin1String("serial:")))
        return usageError(output,
                          QStringLiteral("--device needs a port, as 'list' shows it, or serial:TEXT."));
    if (parser.isSet(o.wait)) {
        bool ok = false;
        const int seconds = parser.value(o.wait).toInt(&ok);
        if (!ok || seconds < 0 || seconds > kLongestWaitSeconds)
            return usageError(
                output, QStringLiteral("--wait takes whole seconds, from 0 to %1.").arg(kLongestWaitSeconds));
    }
    if (parser.isSet(o.count)) {
        bool ok = false;
        if (!parser.isSet(o.all) || parser.isSet(o.watch))
            return usageError(output, QStringLiteral("--count goes with --all, and not with --watch."));
        if (parser.value(o.count).toInt(&ok) < 1 || !ok)
            return usageError(output, QStringLiteral("--count needs a number of boards."));
    }
    if (parser.isSet(o.watch) && (!parser.isSet(o.all) || parser.isSet(o.dryRun)))
        return usageError(output, QStringLiteral("--watch goes with --all, and not with --dry-run."));
    if (parser.isSet(o.lowFormat) && parser.isSet(o.noLowFormat))
        return usageError(output, QStringLiteral("--low-format and --no-low-format exclude each other."));
    return CliOutcome::success();
}

CliOutcome parseAndRun(const QStringList &arguments, CliOutput &output)
{
    CliOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(topDescription());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const QCommandLineOption *option : options.every())
        parser.addOption(*option);
    parser.addPositionalArgument(QStringLiteral("command"), commandNames().join(QLatin1String(", ")));
    const bool parsed = parser.parse(arguments);
    const QString command = parser.positionalArguments().value(0);
    const CliCommandEntry *entry = CliOptions::command(command);
    output.start(entry ? command : QString());
    if (!parsed)
        return usageError(output, parser.errorText());
    const bool helpAsked = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (parser.isSet(version) && (command.isEmpty() || !helpAsked)) {
        if (!output.json())
            std::fputs(QStringLiteral("tessalink-cli %1\n")
                           .arg(QCoreApplication::applicationVersion())
                           .toLocal8Bit()
                           .constData(),
                       stdout);
        return CliOutcome::success();
    }
    if (command.isEmpty() && helpAsked) {
        showText(output, parser.helpText());
        return CliOutcome::success();
    }
    if (command.isEmpty())
        return usageError(output, QStringLiteral("no command given."));
    if (!entry)
        return usageError(output, QStringLiteral("unknown command \"%1\".").arg(command));
    if (helpAsked) {
        showText(output, commandHelp(options, *entry));
        return CliOutcome::success();
    }
    const QString notTaken = optionNotTaken(parser, options, command);
    if (!notTaken.isEmpty())
        return usageError(output, QStringLiteral("%1 does not take --%2.").arg(command, notTaken));
    if (const CliOutcome words = checkWords(output, parser, options, *entry); !words.ok())
        return words;
    if (const CliOutcome checked = checkOptions(output, parser, options); !checked.ok())
        return checked;
    // The rules and the steps: no board is looked for, and no run is logged.
    if (command == QLatin1String("udev"))
        return udevCommand();
    if (parser.isSet(options.log)) {
        QString why;
        if (!output.openLogFile(parser.value(options.log), &why)) {
            const QString text =
                QStringLiteral("Cannot write the log file \"%1\": %2.").arg(parser.value(options.log), why);
            output.printError(text);
            return CliOutcome::fileProblem(text);
        }
    }
    if (!useUsbBackendFromEnvironment())
        return CliOutcome::usage(QStringLiteral("The USB backend was chosen already."));
    // The window's session log gets the command line's runs too.
    SessionLog log(SessionLog::defaultDirectory());
    output.setSessionLog(&log);
    output.record(QString(), QStringLiteral("started: %1").arg(arguments.join(QLatin1Char(' '))));
    TerminationSignals signalsToStop;
    CliCommand run(parser, options, output, signalsToStop);
    const Handler handler = handlers().value(command);
    if (!handler)
        return usageError(output, QStringLiteral("%1 takes its words first: 'tessalink-cli %1 --help'.").arg(command));
    const CliOutcome outcome = (run.*handler)();
    // Said while the session log is still there.
    output.finishRun(outcome);
    output.setSessionLog(nullptr);
    return outcome;
}
}

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // A closed stdout is a write error to handle, not a signal that kills
    // the process with the board held mid-transfer.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessalink-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINK_VERSION));
    const QStringList arguments = QCoreApplication::arguments();
    // The serial console needs no board in download mode: its own options,
    // its own output. Words before the command word are its too, so that
    // one it does not take (--json, a typo) is refused rather than dropped.
    if (const int at = consoleWordAt(arguments); at > 0) {
        QStringList words = arguments.mid(1);
        words.removeAt(at - 1);
        return runConsole(words);
    }
    const CliOutput::Style style =
        chooseOutputStyle(wantsJson(arguments), optionGiven(arguments, QStringLiteral("--plain")),
                          isatty(fileno(stdout)), qEnvironmentVariable("TERM"));
    CliOutput output(style, isatty(fileno(stderr)));
    // What the run could not allocate ends it with a word, not an abort.
    CliOutcome outcome;
    try {
        outcome = parseAndRun(arguments, output);
    } catch (const std::bad_alloc &) {
        std::fputs("tessalink-cli: out of memory (see ulimit -v)\n", stderr);
        return ExitNoResources;
    }
    // A run that got to its command has said its end already.
    output.finishRun(outcome);
    return outcome.code;
}
