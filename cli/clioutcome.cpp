#include "cli/clioutcome.h"

namespace {
CliOutcome make(int code, const char *word, const QString &reason)
{
    return {code, QString::fromLatin1(word), reason};
}
}

CliOutcome CliOutcome::success(const QString &reason) { return make(ExitOk, "success", reason); }
CliOutcome CliOutcome::boardFailed(const QString &reason)
{
    return make(ExitBoardFailed, "board-failed", reason);
}
CliOutcome CliOutcome::boardLost(const QString &reason)
{
    return make(ExitBoardFailed, "board-lost", reason);
}
CliOutcome CliOutcome::refused(const QString &reason) { return make(ExitBoardFailed, "refused", reason); }
CliOutcome CliOutcome::usage(const QString &reason) { return make(ExitUsage, "usage", reason); }
CliOutcome CliOutcome::noBoard(const QString &reason) { return make(ExitNoBoard, "no-board", reason); }
CliOutcome CliOutcome::severalBoards(const QString &reason)
{
    return make(ExitNoBoard, "several-boards", reason);
}
CliOutcome CliOutcome::notAnswering(const QString &reason)
{
    return make(ExitNoBoard, "not-answering", reason);
}
CliOutcome CliOutcome::accessDenied(const QString &reason)
{
    return make(ExitAccessDenied, "access-denied", reason);
}
CliOutcome CliOutcome::inUse(const QString &reason) { return make(ExitAccessDenied, "in-use", reason); }
CliOutcome CliOutcome::fileProblem(const QString &reason)
{
    return make(ExitFileProblem, "file-problem", reason);
}
CliOutcome CliOutcome::interrupted(const QString &reason)
{
    return make(ExitInterrupted, "interrupted", reason);
}

const QList<CliOutcome> &CliOutcome::all()
{
    static const QList<CliOutcome> outcomes = {
        success(),         boardFailed({}),  boardLost({}),    refused({}), usage({}),       noBoard({}),
        severalBoards({}), notAnswering({}), accessDenied({}), inUse({}),   fileProblem({}), interrupted({}),
    };
    return outcomes;
}

CliOutcome mostSevere(const QList<CliOutcome> &outcomes)
{
    static const QList<int> order = {ExitInterrupted, ExitBoardFailed, ExitAccessDenied,
                                     ExitNoBoard,     ExitFileProblem, ExitUsage};
    for (const int code : order) {
        for (const CliOutcome &outcome : outcomes) {
            if (outcome.code == code)
                return outcome;
        }
    }
    return outcomes.isEmpty() ? CliOutcome::success() : outcomes.constFirst();
}
