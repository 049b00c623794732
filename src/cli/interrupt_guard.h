#pragma once

#include <functional>

namespace trovik::cli {

// Ctrl-C asks the command to stop instead of ending the process, for as
// long as this object lives: the command then leaves program mode and
// leaves the lines safe itself.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    static bool Interrupted();

private:
    void (*previous_)(int);
};

// Whether the user asked to stop: Ctrl-C, or a test's own request.
std::function<bool()> StopCheck(const std::function<bool()>& extra);

}  // namespace trovik::cli
