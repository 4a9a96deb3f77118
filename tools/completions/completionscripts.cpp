#include "completionscripts.h"

namespace {

const QString kDir = QStringLiteral("dir");
const QString kFile = QStringLiteral("file");

QString functionName(const CompletionModel &model)
{
    return QLatin1Char('_') + QString(model.program).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QStringList dashed(const QList<CompletionOption> &options)
{
    QStringList names;
    for (const CompletionOption &option : options)
        names << QStringLiteral("--") + option.name;
    return names;
}

// Every option of the model that takes a value, each once, by value name.
QMap<QString, QStringList> valueOptions(const CompletionModel &model)
{
    QMap<QString, QStringList> byValue;
    auto add = [&byValue](const CompletionOption &option) {
        const QString name = QStringLiteral("--") + option.name;
        if (!option.valueName.isEmpty() && !byValue[option.valueName].contains(name))
            byValue[option.valueName] << name;
    };
    for (const CompletionOption &option : model.options)
        add(option);
    for (const CompletionCommand &command : model.commands) {
        for (const CompletionOption &option : command.options)
            add(option);
    }
    return byValue;
}

// A text in single quotes for a POSIX shell.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
           + QLatin1Char('\'');
}

QString header(const CompletionModel &model, const QString &shell)
{
    return QStringLiteral("# %1 completion for %2, written by tools/completions from the command\n"
                          "# line's own table of commands and options; do not edit.\n")
        .arg(shell, model.program);
}

// The files a "dir" value takes beside directories, one compgen each (a
// pattern of alternatives would need extglob, which bash may not have on).
QString bashEndings(const CompletionModel &model)
{
    QString s;
    for (const QString &ending : model.dirFileEndings)
        s += QStringLiteral("; compgen -f -X %1 -- \"$cur\"").arg(quoted(QStringLiteral("!*") + ending));
    return s;
}

} // namespace

QString bashCompletion(const CompletionModel &model)
{
    const QString function = functionName(model);
    const QMap<QString, QStringList> byValue = valueOptions(model);
    QStringList taking;
    for (const QStringList &names : byValue)
        taking += names;
    QString s = header(model, QStringLiteral("bash"));
    s += function + QStringLiteral("()\n{\n");
    s += QStringLiteral("    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                        "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
                        "    # --option=value comes as three words: --option, = and the value.\n"
                        "    if [[ $cur == = ]]; then\n"
                        "        cur=\n"
                        "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
                        "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
                        "    fi\n"
                        "    local command= i\n"
                        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                        "        case ${COMP_WORDS[i]} in\n");
    if (!taking.isEmpty())
        s += QStringLiteral("            %1)\n"
                            "                ((i++))\n"
                            "                [[ ${COMP_WORDS[i]} == = ]] && ((i++))\n"
                            "                ;;\n")
                 .arg(taking.join(QLatin1Char('|')));
    s += QStringLiteral("            -* | =) ;;\n"
                        "            *)\n"
                        "                command=${COMP_WORDS[i]}\n"
                        "                break\n"
                        "                ;;\n"
                        "        esac\n"
                        "    done\n"
                        "    case $prev in\n");
    QStringList freeText;
    for (auto it = byValue.begin(); it != byValue.end(); ++it) {
        const QString names = it.value().join(QLatin1Char('|'));
        if (it.key() == kDir)
            s += QStringLiteral("        %1)\n            compopt -o filenames 2>/dev/null\n"
                                "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"%2)\n"
                                "            return\n            ;;\n")
                     .arg(names, bashEndings(model));
        else if (it.key() == kFile)
            s += QStringLiteral("        %1)\n            compopt -o filenames 2>/dev/null\n"
                                "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
                                "            return\n            ;;\n")
                     .arg(names);
        else if (model.valueWords.contains(it.key()))
            s += QStringLiteral("        %1)\n"
                                "            mapfile -t COMPREPLY < <(compgen -W %2 -- \"$cur\")\n"
                                "            return\n            ;;\n")
                     .arg(names, quoted(model.valueWords.value(it.key()).join(QLatin1Char(' '))));
        else
            freeText += it.value();
    }
    if (!freeText.isEmpty())
        s += QStringLiteral("        %1)\n            COMPREPLY=()\n            return\n            ;;\n")
                 .arg(freeText.join(QLatin1Char('|')));
    s += QStringLiteral("    esac\n    case $command in\n");
    QStringList commandNames;
    for (const CompletionCommand &command : model.commands)
        commandNames << command.name;
    s += QStringLiteral(
             "        '')\n            mapfile -t COMPREPLY < <(compgen -W %1 -- \"$cur\")\n            ;;\n")
             .arg(quoted((commandNames + dashed(model.options)).join(QLatin1Char(' '))));
    for (const CompletionCommand &command : model.commands) {
        const QString words = quoted(dashed(command.options).join(QLatin1Char(' ')));
        s += QStringLiteral("        %1)\n").arg(command.name);
        if (command.arguments.contains(kFile))
            s += QStringLiteral("            if [[ $cur != -* ]]; then\n"
                                "                compopt -o filenames 2>/dev/null\n"
                                "                mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
                                "                return\n"
                                "            fi\n");
        s += QStringLiteral(
                 "            mapfile -t COMPREPLY < <(compgen -W %1 -- \"$cur\")\n            ;;\n")
                 .arg(words);
    }
    s += QStringLiteral("    esac\n}\ncomplete -F %1 %2\n").arg(function, model.program);
    return s;
}

namespace {

// A text with `special` characters quoted by a backslash, as _arguments
// wants an option's description in its brackets and _describe an entry's.
QString zshText(const QString &text, const QString &special = QStringLiteral("[]\\"))
{
    QString out;
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString zshAction(const CompletionModel &model, const QString &valueName)
{
    if (valueName == kDir) {
        if (model.dirFileEndings.isEmpty())
            return QStringLiteral("_files -/");
        // _files -g offers the directories as well as the files matched.
        QStringList globs;
        for (const QString &ending : model.dirFileEndings)
            globs << QString(ending).remove(0, 1);
        return QStringLiteral("_files -g \"*.(%1)\"").arg(globs.join(QLatin1Char('|')));
    }
    if (valueName == kFile)
        return QStringLiteral("_files");
    if (model.valueWords.contains(valueName))
        return QStringLiteral("(%1)").arg(model.valueWords.value(valueName).join(QLatin1Char(' ')));
    return QString();
}

QString zshOptionArguments(const CompletionModel &model, const QList<CompletionOption> &options, const QString &indent)
{
    QString s;
    for (const CompletionOption &option : options) {
        QString argument;
        if (option.name == QLatin1String("help") || option.name == QLatin1String("version"))
            argument = QStringLiteral("(- *)--%1[%2]").arg(option.name, zshText(option.description));
        else if (option.valueName.isEmpty())
            argument = QStringLiteral("--%1[%2]").arg(option.name, zshText(option.description));
        else
            argument = QStringLiteral("--%1=[%2]:%3:%4")
                       .arg(option.name, zshText(option.description),
                            zshText(option.valueName, QStringLiteral(":\\")),
                            zshAction(model, option.valueName));
        s += indent + quoted(argument) + QStringLiteral(" \\\n");
    }
    return s;
}

} // namespace

QString zshCompletion(const CompletionModel &model)
{
    const QString function = functionName(model);
    QString s = QStringLiteral("#compdef %1\n").arg(model.program) + header(model, QStringLiteral("zsh"));
    s += function
         + QStringLiteral("() {\n    local curcontext=$curcontext state line\n    local -a commands\n"
                          "    commands=(\n");
    for (const CompletionCommand &command : model.commands)
        s += QStringLiteral("        %1\n")
                 .arg(quoted(command.name + QLatin1Char(':')
                             + zshText(command.description, QStringLiteral(":\\"))));
    s += QStringLiteral("    )\n    _arguments -C \\\n");
    s += zshOptionArguments(model, model.options, QStringLiteral("        "));
    s += QStringLiteral(
        "        '1:command:->command' \\\n        '*::argument:->argument'\n"
        "    case $state in\n"
        "        command)\n            _describe -t commands 'command' commands\n            ;;\n"
        "        argument)\n            case $line[1] in\n");
    for (const CompletionCommand &command : model.commands) {
        s += QStringLiteral("                %1)\n                    _arguments \\\n").arg(command.name);
        QString arguments = zshOptionArguments(model, command.options, QStringLiteral("                        "));
        // A command without words takes no rest argument: one with
        // an empty action ('*: :') keeps _arguments from offering the options.
        if (command.arguments.contains(kFile))
            arguments += QStringLiteral("                        '*:file:_files'\n");
        else if (arguments.endsWith(QLatin1String(" \\\n")))
            arguments = arguments.chopped(3) + QLatin1Char('\n');
        s += arguments;
        s += QStringLiteral("                    ;;\n");
    }
    s += QStringLiteral("            esac\n            ;;\n    esac\n}\n\n%1 \"$@\"\n").arg(function);
    return s;
}

namespace {

// Directories, and the files a "dir" value takes beside them, for the word
// being typed less any "--option=" (a glob with no match is no error in a
// for loop).
QString fishDirValue(const CompletionModel &model)
{
    if (model.dirFileEndings.isEmpty())
        return QStringLiteral("(__fish_complete_directories)");
    QStringList endings;
    for (const QString &ending : model.dirFileEndings)
        endings << QString(ending).remove(0, 1);
    const QString word = QStringLiteral("(string replace -r -- '^--[^=]*=' '' (commandline -ct))");
    return QStringLiteral("(__fish_complete_directories %1; for f in %1*.{%2}; echo $f; end)")
        .arg(word, endings.join(QLatin1Char(',')));
}

} // namespace

QString fishCompletion(const CompletionModel &model)
{
    const QString c = QStringLiteral("complete -c ") + model.program;
    QString s = header(model, QStringLiteral("fish"));
    // Files only where an option or a command asks for them.
    s += c + QStringLiteral(" -f\n");
    auto optionLine = [&](const QString &condition, const CompletionOption &option) {
        QString line = c + QStringLiteral(" -n ") + quoted(condition) + QStringLiteral(" -l ") + option.name
                       + QStringLiteral(" -d ") + quoted(option.description);
        if (option.valueName == kDir)
            line += QStringLiteral(" -x -a ") + quoted(fishDirValue(model));
        else if (option.valueName == kFile)
            line += QStringLiteral(" -r -F");
        else if (model.valueWords.contains(option.valueName))
            line += QStringLiteral(" -x -a ")
                    + quoted(model.valueWords.value(option.valueName).join(QLatin1Char(' ')));
        else if (!option.valueName.isEmpty())
            line += QStringLiteral(" -x");
        return line + QLatin1Char('\n');
    };
    const QString noCommand = QStringLiteral("__fish_use_subcommand");
    for (const CompletionOption &option : model.options)
        s += optionLine(noCommand, option);
    for (const CompletionCommand &command : model.commands)
        s += c + QStringLiteral(" -n ") + noCommand + QStringLiteral(" -a ") + command.name
             + QStringLiteral(" -d ") + quoted(command.description) + QLatin1Char('\n');
    for (const CompletionCommand &command : model.commands) {
        const QString seen = QStringLiteral("__fish_seen_subcommand_from ") + command.name;
        for (const CompletionOption &option : command.options)
            s += optionLine(seen, option);
        if (command.arguments.contains(kFile))
            s += c + QStringLiteral(" -n ") + quoted(seen) + QStringLiteral(" -F\n");
    }
    return s;
}
