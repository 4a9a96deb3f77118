#include "sim/shellscript.h"

#include <QRegularExpression>

namespace {

// A function that calls itself without end is cut off here, as a shell's
// stack would be.
const int kDeepest = 32;

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The pieces of `list` between its top-level ';', quotes and braces kept whole.
QStringList splitList(const QString &list)
{
    QStringList pieces;
    QString piece;
    QChar quote;
    int braces = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (!quote.isNull()) {
            piece += c;
            if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < list.size())
                piece += list.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < list.size()) {
            piece += c;
            piece += list.at(++i);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('{'))
            ++braces;
        else if (c == QLatin1Char('}'))
            braces = qMax(0, braces - 1);
        if (c == QLatin1Char(';') && braces == 0) {
            pieces << piece;
            piece.clear();
            continue;
        }
        piece += c;
    }
    pieces << piece;
    return pieces;
}

} // namespace

ShellScript::ShellScript(Command command) : boardCommand(std::move(command)) {}

QByteArray ShellScript::run(const QString &line) { return runList(line, {}, 0); }

QByteArray ShellScript::runList(const QString &list, const QStringList &arguments, int depth)
{
    QByteArray out;
    for (const QString &command : splitList(list))
        out += runSimple(command, arguments, depth);
    return out;
}

QByteArray ShellScript::runSimple(const QString &command, const QStringList &arguments, int depth)
{
    static const QRegularExpression definition(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*\\)\\s*\\{(.*)\\}\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (command.trimmed().isEmpty())
        return {};
    if (const QRegularExpressionMatch match = definition.match(command); match.hasMatch()) {
        functions.insert(match.captured(1), match.captured(2));
        status = 0;
        return {};
    }
    if (depth >= kDeepest) {
        status = 2;
        return "-sh: too deeply nested\r\n";
    }
    QStringList words = expand(command, arguments, variables);
    // Leading assignments: for the command that follows, or for the shell.
    QHash<QString, QString> assigned;
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    while (!words.isEmpty()) {
        const QRegularExpressionMatch match = assignment.match(words.first());
        if (!match.hasMatch())
            break;
        assigned.insert(match.captured(1), match.captured(2));
        words.removeFirst();
    }
    if (words.isEmpty()) {
        for (auto it = assigned.cbegin(); it != assigned.cend(); ++it)
            variables.insert(it.key(), it.value());
        status = 0;
        return {};
    }
    const QHash<QString, QString> saved = variables;
    for (auto it = assigned.cbegin(); it != assigned.cend(); ++it)
        variables.insert(it.key(), it.value());
    QByteArray out;
    const QString name = words.first();
    if (functions.contains(name)) {
        out = runList(functions.value(name), words.mid(1), depth + 1);
    } else if (name == QLatin1String("sh") && words.value(1) == QLatin1String("-c")) {
        out = runList(words.value(2), words.mid(4), depth + 1);
    } else if (name == QLatin1String("true") || name == QLatin1String(":")) {
        status = 0;
    } else if (name == QLatin1String("false")) {
        status = 1;
    } else {
        int result = 0;
        out = boardCommand(words, result);
        status = result;
    }
    // What was assigned for the command alone ends with it.
    if (!assigned.isEmpty()) {
        QHash<QString, QString> kept = saved;
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (!assigned.contains(it.key()))
                kept.insert(it.key(), it.value());
        }
        variables = kept;
    }
    return out;
}

// The words of `command` with quotes removed and variables put in; "$@"
// gives one word per argument.
QStringList ShellScript::expand(const QString &command, const QStringList &arguments,
                                const QHash<QString, QString> &scope) const
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    int quoteOpenedAt = -1;
    bool inWordBeforeQuote = false;
    const auto value = [&](const QString &name) -> QString {
        if (name == QLatin1String("?"))
            return QString::number(status);
        if (name == QLatin1String("#"))
            return QString::number(arguments.size());
        if (name.size() == 1 && name.at(0).isDigit())
            return arguments.value(name.at(0).digitValue() - 1);
        return scope.value(name);
    };
    for (int i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (quote == QLatin1Char('\'')) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            const QChar next = command.at(i + 1);
            if (quote.isNull() || QStringLiteral("$\"\\`").contains(next)) {
                word += next;
                ++i;
            } else {
                word += c;
            }
            inWord = true;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < command.size()) {
            const QChar next = command.at(i + 1);
            if (next == QLatin1Char('@')) {
                // "$@": the first argument joins the word so far, the last
                // what follows, the others stand alone; with none, no word.
                // Unquoted it is taken the same, with no splitting at spaces.
                ++i;
                // A word that is "$@" alone, with no argument, is no word.
                if (arguments.isEmpty() && quote == QLatin1Char('"') && quoteOpenedAt == i - 2
                    && !inWordBeforeQuote && i + 1 < command.size()
                    && command.at(i + 1) == QLatin1Char('"')) {
                    quote = QChar();
                    inWord = false;
                    ++i;
                    continue;
                }
                if (!arguments.isEmpty()) {
                    word += arguments.first();
                    for (int a = 1; a < arguments.size(); ++a) {
                        words << word;
                        word = arguments.at(a);
                    }
                    inWord = true;
                }
                continue;
            }
            QString name;
            int end = i + 1;
            if (next == QLatin1Char('{')) {
                const int close = command.indexOf(QLatin1Char('}'), i + 2);
                if (close > 0) {
                    name = command.mid(i + 2, close - i - 2);
                    end = close + 1;
                }
            } else if (next == QLatin1Char('?') || next == QLatin1Char('#') || next.isDigit()) {
                name = next;
                end = i + 2;
            } else if (isNameStart(next)) {
                end = i + 1;
                while (end < command.size() && isNameChar(command.at(end)))
                    ++end;
                name = command.mid(i + 1, end - i - 1);
            }
            if (!name.isEmpty()) {
                const QString text = value(name);
                word += text;
                // Unquoted, an empty value makes no word.
                inWord = inWord || !quote.isNull() || !text.isEmpty();
                i = end - 1;
                continue;
            }
        }
        if (quote == QLatin1Char('"')) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            quoteOpenedAt = i;
            inWordBeforeQuote = inWord;
            inWord = true;
            continue;
        }
        if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words << word;
    return words;
}
