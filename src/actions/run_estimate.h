#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "programmer/word_table.h"
#include "programmer/chip_probe.h"
#include "programmer/port_timing.h"
#include "text/time_text.h"

namespace trovik {

// What a whole run does on the lines, counted by playing the run itself
// on a simulated chip, with the settle time a port uses (and in transfers,
// for a port that takes whole sequences).
//
// A programming run, on a chip whose every word differs from `words` (the
// most it can take), or on one that holds them already (the least).
OperationCounts CountProgrammingRun(const ChipWords& words, bool readFirst, bool chipHoldsWords,
                                    const PortTiming& timing);
// A run that reads the whole chip (read, verify).
OperationCounts CountReadingRun(const PortTiming& timing);

// How long the counted run takes at the timing's costs.
std::chrono::nanoseconds EstimateRunDuration(const OperationCounts& counts, const PortTiming& timing);

// How long the rest of a run takes at its pace so far: `done` words of
// `total`, the first of them done `sinceFirst` ago. None before the second
// word and after the last.
std::optional<std::chrono::nanoseconds> TimeLeft(std::chrono::nanoseconds sinceFirst, std::size_t done,
                                                 std::size_t total);


}  // namespace trovik
