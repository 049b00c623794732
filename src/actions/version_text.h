#pragma once

#include <string>
#include <string_view>

namespace trovik {

// What --version prints for either program ("trovik", "trovik-cli"): its
// name and version, the licence, and the template geometry it takes, so
// that a report of a problem says which build and which templates it
// concerns. No line end after the last line.
std::string VersionText(std::string_view program);

}  // namespace trovik
