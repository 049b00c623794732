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
//
// Guards nest: the one main() holds covers the whole command, its output
// and its files included, so that no signal ever ends the process halfway
// (and leaves a temporary file); the one a command holds around a run with
// the chip marks the run, which on Windows also hears of sign-out and
// shutdown. The first signal counts until the outermost guard goes.
class InterruptGuard {
public:
    enum class Scope { Command, Run };
    explicit InterruptGuard(Scope scope = Scope::Run);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    static bool Interrupted();
    // The signal that arrived (SIGINT for Ctrl+C), 0 for none.
    static int SignalNumber();
    // The exit code for the signal that arrived: 130 for Ctrl-C, 143 for
    // SIGTERM, 129 for SIGHUP, 131 for SIGQUIT.
    static int ExitCode();

private:
    Scope scope_;
};

#ifdef _WIN32
// The class of the hidden window that hears of sign-out and shutdown.
inline constexpr wchar_t kSessionEndWindowClass[] = L"TrovikCliSessionEnd";
#endif

struct CliContext;

// The exit code once the command is over: when a signal came that the
// command did not answer itself (it came outside a run with the chip, or
// after one), it is said, and the code is 128 + its number.
int FinishAfterSignal(int exitCode, CliContext& context);

// Whether the user asked to stop: a signal, or a test's own request.
std::function<bool()> StopCheck(const std::function<bool()>& extra);

}  // namespace trovik::cli
