#include "cli/interrupt_guard.h"

#include <csignal>

namespace trovik::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

InterruptGuard::InterruptGuard() {
    interrupted = 0;
    previous_ = std::signal(SIGINT, OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
    if (previous_ != SIG_ERR) std::signal(SIGINT, previous_);
}

bool InterruptGuard::Interrupted() { return interrupted != 0; }

std::function<bool()> StopCheck(const std::function<bool()>& extra) {
    return [extra] { return InterruptGuard::Interrupted() || (extra && extra()); };
}

}  // namespace trovik::cli
