#pragma once

#include <functional>

namespace trovik::cli {

// Ctrl-C, and the signals that end a program from outside (SIGTERM, SIGHUP
// when the terminal goes, SIGQUIT; on Windows Ctrl+Break, the console
// window closing, and signing out or shutting down), ask the command to
// stop instead of ending the process, for as long as this object lives:
// the command then leaves program mode, leaves the lines safe and writes
// its trace itself, and exits with 128 + the signal's number (Windows'
// ways to end a program from outside count as SIGTERM). Every further
// request meanwhile changes nothing.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    static bool Interrupted();
    // The exit code for the signal that arrived: 130 for Ctrl-C, 143 for
    // SIGTERM, 129 for SIGHUP, 131 for SIGQUIT.
    static int ExitCode();
};

#ifdef _WIN32
// The class of the hidden window that hears of sign-out and shutdown.
inline constexpr wchar_t kSessionEndWindowClass[] = L"TrovikCliSessionEnd";
#endif

// Whether the user asked to stop: a signal, or a test's own request.
std::function<bool()> StopCheck(const std::function<bool()>& extra);

}  // namespace trovik::cli
