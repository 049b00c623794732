#pragma once

#include <functional>

#include "actions/job.h"
#include "cli/cli_command.h"
#include "cli/output_files.h"

namespace trovik::cli {

// Where a command's job works: the command's files (where "-" is standard
// output) and the machine's ports with a simulated chip behind "sim..."
// names, or the ports and sleeps a test gives instead.
class CommandPlace {
public:
    CommandPlace(CliContext& context, PortsInstead instead);
    JobPlace& Place() { return place_; }

private:
    OutputFiles files_;
    MachinePorts machine_;
    JobPlace place_;
};

// Runs a job's run with the progress line on the error stream, the
// signals and `stopRequested` asking it to stop; `countsWrites` shows the
// words programmed.
void RunBesideProgress(CliContext& context, const std::function<bool()>& stopRequested, bool countsWrites,
                       const std::function<void(JobObserver&)>& run);

// The exit code for how a job ended: 0 done, 2 refused, 3 a file or the
// port, 4 the chip, 128 + the signal's number when stopped.
int ExitCodeFor(JobOutcome outcome);

}  // namespace trovik::cli
