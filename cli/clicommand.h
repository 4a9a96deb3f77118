#pragma once
// The commands of tessalink-cli, each from its parsed command line to its
// outcome.

#include "boardlink/boardlist.h"
#include "cli/clioptions.h"
#include "cli/clioutcome.h"
#include "cli/clisession.h"
#include "flashing/flashselection.h"
#include "flashing/flashsteps.h"

#include <QCommandLineParser>

#include <functional>
#include <memory>
#include <optional>

class CliOutput;
class TerminationSignals;

// Says what was wrong with the command line, on stderr; the usage outcome.
CliOutcome usageError(CliOutput &output, const QString &text);

class CliCommand
{
public:
    CliCommand(QCommandLineParser &p, const CliOptions &o, CliOutput &out, TerminationSignals &stop);

    CliOutcome list();
    CliOutcome info();
    CliOutcome flash();
    CliOutcome run();
    CliOutcome install();
    CliOutcome boot();

private:
    // What `flash` was asked, before any board is met.
    struct FlashPlan {
        int kind = 0;
        QString imagesDir;
        SelectionOptions choice;
    };
    // The steps for a board of `cpuType` with `hwInfo` (board: known), or
    // for no board in particular; an outcome that is no success refuses.
    using StepPlanner =
        std::function<CliOutcome(int cpuType, const QString &hwInfo, bool board, QList<FlashStep> &steps)>;

    CliOutcome userBin(int kind);
    CliOutcome flashStepsFor(const FlashPlan &plan, int cpuType, const QString &hwInfo, bool board,
                             QList<FlashStep> &steps) const;
    CliOutcome userBinStepsFor(int kind, const QString &file, const QString &address, int cpuType, bool board,
                               QList<FlashStep> &steps) const;
    CliSession::Work stepsWork(const StepPlanner &planner, int kind, int mode);
    void announceLowFormat(CliSession *session, const QList<FlashStep> &steps) const;

    // On the board the command line chooses, with --all on every board at
    // once, with --watch on every board as it arrives.
    CliOutcome onBoards(const CliSession::Work &work);
    CliOutcome onOneBoard(const CliSession::Work &work);
    CliOutcome onAllBoards(const CliSession::Work &work);
    CliOutcome watchBoards(const CliSession::Work &work);
    // The plan of a dry run: for the board chosen or the one present, or
    // for none in particular; checked as a real run checks it.
    CliOutcome dryRun(const StepPlanner &planner, int kind, int mode);
    CliOutcome checkAndShowPlan(CliSession *session, const QList<FlashStep> &steps, int kind, int mode);

    // The boards present that `keep` accepts, waiting up to --wait for at
    // least `atLeast`; none when the wait was interrupted.
    std::optional<QList<PresentBoard>>
    waitForPresent(int atLeast, const std::function<bool(const PresentBoard &)> &keep = {}) const;
    // The port --device names (a port, or serial:TEXT); an outcome that is
    // no success when there is none.
    CliOutcome devicePort(QString &port) const;
    std::unique_ptr<CliSession> newSession(const QString &port, const PresentBoard &listed = {});
    void boardEvent(const QString &port, const QString &name, QJsonObject fields) const;
    CliOutcome boardWithoutSession(const PresentBoard &board);
    int waitSeconds() const;
    // How long to wait for a board to be ready: a board seen on the bus
    // already only has to answer its first polls, which may take longer
    // than a short --wait on a busy machine.
    int identifyWait(bool present) const;
    bool stopRequested() const { return *stopped; }

    QCommandLineParser &parser;
    const CliOptions &opt;
    CliOutput &output;
    TerminationSignals &stopSignals;
    std::shared_ptr<bool> stopped = std::make_shared<bool>(false);
};
