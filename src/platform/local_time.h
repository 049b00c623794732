#pragma once

#include <string>

namespace trovik {

// The local time now as yyyymmdd-hhmmss, for names of files that say when
// they were made.
std::string LocalTimestamp();

}  // namespace trovik
