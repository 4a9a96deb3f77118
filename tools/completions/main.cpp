// Writes tessalink-cli's shell completions from its own table of commands
// and options, and from the console's description of the options it reads
// itself, so they never fall behind the command line:
//   completions <directory>
// gives <directory>/tessalink-cli (bash), _tessalink-cli (zsh) and
// tessalink-cli.fish (fish).
#include "cli/cliconsole.h"
#include "cli/clioptions.h"
#include "completionscripts.h"
#include "flashing/imagesarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

CompletionOption fromOption(const QCommandLineOption &option)
{
    return {option.names().constLast(), option.description(), option.valueName()};
}

// What QCommandLineParser adds to every command line.
const QList<CompletionOption> &builtInOptions()
{
    static const QList<CompletionOption> options = {
        {QStringLiteral("help"), QStringLiteral("Displays help on commandline options."), QString()},
        {QStringLiteral("help-all"), QStringLiteral("Displays help including Qt specific options."),
         QString()},
        {QStringLiteral("version"), QStringLiteral("Displays version information."), QString()},
    };
    return options;
}

// The console reads its words itself; its help lists them, one to a line
// ("  --baud N         the speed ..."). A FILE value completes file names.
QList<CompletionOption> consoleOptions()
{
    QList<CompletionOption> options;
    static const QRegularExpression line(QStringLiteral("^  --([a-z][a-z-]*)(?: ([A-Z]+))? +(\\S.*)$"),
                                         QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = line.globalMatch(consoleHelp());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        options << CompletionOption{match.captured(1), match.captured(3), match.captured(2).toLower()};
    }
    return options;
}

CompletionModel cliModel()
{
    const CliOptions options;
    CompletionModel model;
    model.program = QStringLiteral("tessalink-cli");
    model.options = builtInOptions();
    // Before the command word stand the options that every command takes.
    QList<const QCommandLineOption *> everywhere = options.every();
    for (const CliCommandEntry &entry : CliOptions::commands()) {
        const QList<const QCommandLineOption *> taken = options.forCommand(entry.name);
        everywhere.erase(std::remove_if(everywhere.begin(), everywhere.end(),
                                        [&taken](const QCommandLineOption *o) { return !taken.contains(o); }),
                         everywhere.end());
        CompletionCommand command{entry.name, entry.description, entry.arguments, {}};
        command.options = {builtInOptions().first()};
        for (const QCommandLineOption *option : taken)
            command.options << fromOption(*option);
        if (entry.name == QLatin1String("console")) {
            // Its port: a name such as ttyUSB0, or a path, which completes
            // as a file name.
            command.arguments = {QStringLiteral("file")};
            command.options += consoleOptions();
        }
        model.commands << command;
    }
    for (const QCommandLineOption *option : everywhere)
        model.options << fromOption(*option);
    model.valueWords.insert(QStringLiteral("system"), CliOptions::systems());
    // --images also takes the images directory as one archive.
    model.dirFileEndings = ImagesArchive::endings();
    return model;
}

bool write(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0
        && file.flush())
        return true;
    std::fprintf(stderr, "completions: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: completions <directory>\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    const CompletionModel model = cliModel();
    const bool ok = write(dir.filePath(QStringLiteral("tessalink-cli")), bashCompletion(model))
                    & write(dir.filePath(QStringLiteral("_tessalink-cli")), zshCompletion(model))
                    & write(dir.filePath(QStringLiteral("tessalink-cli.fish")), fishCompletion(model));
    return ok ? 0 : 1;
}
