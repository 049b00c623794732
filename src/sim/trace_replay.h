#pragma once

#include <string>
#include <string_view>

#include "sim/simulated_chip.h"

namespace trovik {

struct ReplayResult {
    bool ok = true;
    std::string error;  // the first line the chip disagrees with, or a line not understood
};

// Plays a trace's line changes, pauses and sleeps into `chip` on a virtual
// clock starting at 0, and checks every CTS line against the level the chip
// drives at that moment. Shows that a trace is what a chip would have seen.
ReplayResult ReplayLineTrace(std::string_view trace, SimulatedChip& chip);

}  // namespace trovik
