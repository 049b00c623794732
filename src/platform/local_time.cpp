/*
 * Formats the current local time as yyyymmdd-hhmmss, using each platform's reentrant localtime
 * variant.
 */
#include "platform/local_time.h"

#include <ctime>

namespace trovik {

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

}  // namespace trovik
