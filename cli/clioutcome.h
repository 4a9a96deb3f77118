#pragma once
// How a run of tessalink-cli, or its work on one board, ends: the exit
// code, a stable word for the outcome that scripts may test, and the reason
// a person reads.

#include <QList>
#include <QString>

// The exit codes, as --help, the README and the manual page list them.
enum ExitCode {
    ExitOk = 0,
    ExitBoardFailed = 1, // the board failed, was lost, or its CPU cannot take the run
    ExitUsage = 2,
    ExitNoBoard = 3,      // none, none on --device, several, or one that does not answer
    ExitAccessDenied = 4, // found, but it may not be opened or another program holds it
    ExitFileProblem = 5,  // found before anything was sent
    ExitInterrupted = 130,
};

struct CliOutcome {
    int code = ExitOk;
    QString word = QStringLiteral("success");
    QString reason;

    bool ok() const { return code == ExitOk; }

    static CliOutcome success(const QString &reason = QString());
    static CliOutcome boardFailed(const QString &reason);
    static CliOutcome boardLost(const QString &reason);
    static CliOutcome refused(const QString &reason); // the board's CPU cannot take the run
    static CliOutcome usage(const QString &reason);
    static CliOutcome noBoard(const QString &reason);
    static CliOutcome severalBoards(const QString &reason);
    static CliOutcome notAnswering(const QString &reason);
    static CliOutcome accessDenied(const QString &reason);
    static CliOutcome inUse(const QString &reason);
    static CliOutcome fileProblem(const QString &reason);
    static CliOutcome interrupted(const QString &reason);

    // Every outcome word with its exit code, in the order of the codes.
    static const QList<CliOutcome> &all();
};

// The most severe of `outcomes`: interrupted, then a board that failed or
// was lost, denied or in use, no board, a file problem, a usage error;
// success when every one succeeded (or there is none).
CliOutcome mostSevere(const QList<CliOutcome> &outcomes);
