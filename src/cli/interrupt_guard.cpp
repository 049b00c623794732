#include "cli/interrupt_guard.h"

#include <array>
#include <csignal>

#include "cli/cli_command.h"

namespace trovik::cli {
namespace {

volatile std::sig_atomic_t arrived = 0;  // the signal's number, 0 for none

void OnSignal(int signal) {
    if (arrived == 0) arrived = signal;
}

constexpr std::array kSignals = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGQUIT
    SIGQUIT,
#endif
};

using Handler = void (*)(int);
std::array<Handler, kSignals.size()> previous{};

}  // namespace

InterruptGuard::InterruptGuard() {
    arrived = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) previous[i] = std::signal(kSignals[i], OnSignal);
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (previous[i] != SIG_ERR) std::signal(kSignals[i], previous[i]);
}

bool InterruptGuard::Interrupted() { return arrived != 0; }

int InterruptGuard::ExitCode() { return arrived != 0 ? 128 + arrived : kExitInterrupted; }

std::function<bool()> StopCheck(const std::function<bool()>& extra) {
    return [extra] { return InterruptGuard::Interrupted() || (extra && extra()); };
}

}  // namespace trovik::cli
