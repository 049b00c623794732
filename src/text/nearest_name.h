#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovik {

// The name a mistyped word most likely meant ("exprot": "export"): the one
// it begins (at least three letters), else the closest by letters
// missing, extra, wrong or swapped, when it is close enough to be a slip
// rather than another word. Letter case does not count. nullopt when no
// name is that close.
std::optional<std::string> NearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace trovik
