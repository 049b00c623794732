#pragma once

#include <chrono>
#include <string>

namespace trovik {

// A time as m:ss, rounded to the second ("6:05"): how long a run takes, or
// how long is left of it.
std::string MinutesSeconds(std::chrono::nanoseconds time);

}  // namespace trovik
