#include "cli/interrupt_guard.h"

#include <array>
#include <csignal>

#include "cli/cli_command.h"

#ifdef _WIN32
#include "platform/win32.h"
#endif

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

#ifdef _WIN32
volatile LONG guarding = 0;

// The console's own ways to end a program: Ctrl+Break, and the console
// window closed (or the session ending), after which Windows ends the
// process a few seconds later. Those seconds go to leaving program mode.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_BREAK_EVENT: OnSignal(SIGBREAK); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            OnSignal(SIGTERM);
            for (int waited = 0; waited < 45 && guarding != 0; ++waited) ::Sleep(100);
            return TRUE;
        default: return FALSE;  // Ctrl+C comes as SIGINT
    }
}
#endif

}  // namespace

InterruptGuard::InterruptGuard() {
    arrived = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) previous[i] = std::signal(kSignals[i], OnSignal);
#ifdef _WIN32
    guarding = 1;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#endif
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (previous[i] != SIG_ERR) std::signal(kSignals[i], previous[i]);
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    guarding = 0;
#endif
}

bool InterruptGuard::Interrupted() { return arrived != 0; }

int InterruptGuard::ExitCode() { return arrived != 0 ? 128 + arrived : kExitInterrupted; }

std::function<bool()> StopCheck(const std::function<bool()>& extra) {
    return [extra] { return InterruptGuard::Interrupted() || (extra && extra()); };
}

}  // namespace trovik::cli
