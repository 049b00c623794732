#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actions/job.h"

namespace trovik {

struct ProbeReport {
    JobOutcome outcome = JobOutcome::Done;
    std::string problem;  // why the probe could not finish
    // What the probe found, one sentence a line: the port's settings, the
    // lines, what answered, the timings, the settle time, the estimate.
    std::vector<std::string> findings;
    std::optional<std::string> traceProblem;
    std::vector<std::string> portNotes;  // of how the port's timing was chosen
};

// `trovik-cli probe`: checks the port and the adapter, sees whether a chip
// answers, times the port and finds the settle time it needs, which it
// keeps for that adapter. Nothing is ever programmed.
ProbeReport ProbeThePort(JobPlace& place, const PortRequest& port, JobObserver& observer);

}  // namespace trovik
