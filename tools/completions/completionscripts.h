#pragma once
// Shell completion scripts for bash, zsh and fish, written from a
// description of a command line: its commands, and the options each takes.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct CompletionOption {
    QString name; // without the dashes
    QString description;
    QString valueName; // empty for a switch
};

struct CompletionCommand {
    QString name;
    QString description;
    QStringList arguments;           // words after the command: "file" completes file names
    QList<CompletionOption> options; // every option the command takes
};

struct CompletionModel {
    QString program;
    QList<CompletionOption> options; // taken before a command (--help, --version, ...)
    QList<CompletionCommand> commands;
    // Values by an option's value name: "dir" completes directories, "file"
    // file names, a name listed here its words; any other takes free text.
    QMap<QString, QStringList> valueWords;
    // Files ending in one of these complete beside the directories of a
    // "dir" value (an images archive stands for its directory).
    QStringList dirFileEndings;
};

QString bashCompletion(const CompletionModel &model);
QString zshCompletion(const CompletionModel &model);
QString fishCompletion(const CompletionModel &model);
