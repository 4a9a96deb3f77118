#pragma once
// Enough of the POSIX shell language for a simulated board's UART to be
// driven as a board's BusyBox shell is driven by the tools of a board farm:
// commands separated by ';', words in single or double quotes (put side by
// side, they make one word), backslash escapes, $NAME, ${NAME}, $? and
// "$@", NAME=value before a command (for that command) or alone (for the
// shell), functions defined as "name() { list; }", "sh -c STRING" and
// "true"/"false". Every other command goes to the board's own table. No
// pipes, redirections, loops or globs: a line using them is taken as it is
// written, words and all.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class ShellScript
{
public:
    // Runs a command of the board: its words, with quotes and variables
    // done; what it prints and its exit status.
    using Command = std::function<QByteArray(const QStringList &words, int &status)>;

    explicit ShellScript(Command command);

    // Runs one typed line; what it prints.
    QByteArray run(const QString &line);
    int lastStatus() const { return status; }
    QString variable(const QString &name) const { return variables.value(name); }

private:
    QByteArray runList(const QString &list, const QStringList &arguments, int depth);
    QByteArray runSimple(const QString &command, const QStringList &arguments, int depth);
    QStringList expand(const QString &command, const QStringList &arguments,
                       const QHash<QString, QString> &scope) const;

    Command boardCommand;
    QHash<QString, QString> variables;
    QHash<QString, QString> functions; // name -> body
    int status = 0;
};
