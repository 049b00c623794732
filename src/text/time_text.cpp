/*
 * Adds half a second before truncating to whole seconds, so 364.5 s rounds up to 365 and prints
 * "6:05".
 */
#include "text/time_text.h"

#include <cstdio>

namespace trovik {

std::string MinutesSeconds(std::chrono::nanoseconds time) {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(time + std::chrono::milliseconds(500)).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace trovik
