/*
 * Connects the CLI commands to the jobs. CommandPlace builds a job's place from the command's
 * output files, the machine's ports and any test overrides. RunBesideProgress runs a job beside a
 * terminal progress line under an interrupt guard. ExitCodeFor maps a job's outcome to an exit
 * code.
 */
#include "cli/command_place.h"

#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {

CommandPlace::CommandPlace(CliContext& context, PortsInstead instead)
    : files_(context.files, context.out), machine_(files_), place_{files_, machine_.Environment(), instead} {}

void RunBesideProgress(CliContext& context, const std::function<bool()>& stopRequested, bool countsWrites,
                       const std::function<void(JobObserver&)>& run) {
    TerminalProgress progress(context, StopCheck(stopRequested), countsWrites);
    {
        // The guard ends before progress.End, so SIGINT is restored first.
        const InterruptGuard guard;
        run(progress);
    }
    progress.End();
}

int ExitCodeFor(JobOutcome outcome) {
    switch (outcome) {
        case JobOutcome::Done: return kExitOk;
        case JobOutcome::Refused: return kExitUsage;
        case JobOutcome::FileProblem:
        case JobOutcome::PortProblem: return kExitFile;
        case JobOutcome::ChipProblem: return kExitVerify;
        case JobOutcome::Stopped: return InterruptGuard::ExitCode();
    }
    // Any outcome outside the cases above exits as a file or port problem.
    return kExitFile;
}

}  // namespace trovik::cli
