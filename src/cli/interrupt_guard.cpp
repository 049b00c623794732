#include "cli/interrupt_guard.h"

#include <array>
#include <atomic>
#include <csignal>
#include <string>

#include "cli/cli_command.h"

#ifdef _WIN32
#include <thread>

#include "platform/win32.h"
#endif

namespace trovik::cli {
namespace {

std::atomic<int> arrived{0};  // the signal's number, 0 for none; the first one counts

void OnSignal(int signal) {
    int none = 0;
    arrived.compare_exchange_strong(none, signal);
}

#ifdef _WIN32
// The C runtime puts a signal's handler back to the default before it
// calls it, so a second Ctrl+C would end the process. Ctrl+C, Ctrl+Break
// and the console closing come to the console handler below instead; a
// signal is left only for what a program raises itself.
constexpr std::array kSignals = {SIGTERM};
#else
constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif

using Handler = void (*)(int);
std::array<Handler, kSignals.size()> previous{};
std::atomic<int> guards{0};  // guards alive: a command is under way

#ifdef _WIN32
std::atomic<int> runs{0};  // guards alive: a run is under way

// Until no run is under way, or `limitMs` have passed.
void AwaitNoRun(DWORD limitMs) {
    const ULONGLONG until = ::GetTickCount64() + limitMs;
    while (runs.load() != 0 && ::GetTickCount64() < until) ::Sleep(20);
}

// The console's ways to end a program. After the console closes Windows
// ends the process a few seconds later; those seconds go to leaving
// program mode.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    // Outside a command the console's keys end the program as usual.
    if (guards.load() == 0 && arrived.load() == 0) return FALSE;
    switch (event) {
        case CTRL_C_EVENT: OnSignal(SIGINT); return TRUE;
        case CTRL_BREAK_EVENT: OnSignal(SIGBREAK); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            OnSignal(SIGTERM);
            AwaitNoRun(4500);
            return TRUE;
        default: return FALSE;
    }
}

// A program that loads user32 (this one does, through shell32) hears of
// sign-out and shutdown only as window messages to its top-level windows,
// never as console events. So a hidden one, on a thread of its own, stops
// the run and holds the session until the chip is out of program mode.
LRESULT CALLBACK SessionEndProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            if (runs.load() != 0) {
                OnSignal(SIGTERM);
                ::ShutdownBlockReasonCreate(hwnd, L"Trovik is stopping its run and taking the chip out of "
                                                  L"program mode.");
            }
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                if (runs.load() != 0) OnSignal(SIGTERM);
                AwaitNoRun(INFINITE);
                // The process ends when this returns: give it the moment it
                // needs to write its trace and say what happened. It
                // usually ends itself first.
                ::Sleep(3000);
            }
            ::ShutdownBlockReasonDestroy(hwnd);
            return 0;
        default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Started with the first run, for the rest of the process's life.
void WatchSessionEnd() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([ready] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &SessionEndProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kSessionEndWindowClass;
        ::RegisterClassExW(&windowClass);
        // Top-level and never shown: a message-only window would not hear
        // of the session's end.
        const HWND window = ::CreateWindowExW(0, kSessionEndWindowClass, L"trovik-cli", WS_OVERLAPPED, 0, 0, 0, 0,
                                              nullptr, nullptr, windowClass.hInstance, nullptr);
        if (ready != nullptr) ::SetEvent(ready);
        if (window == nullptr) return;
        MSG msg{};
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }).detach();
    if (ready != nullptr) {
        ::WaitForSingleObject(ready, 5000);
        ::CloseHandle(ready);
    }
}
#endif

}  // namespace

InterruptGuard::InterruptGuard(Scope scope) : scope_(scope) {
    if (guards++ == 0) {
        arrived = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) previous[i] = std::signal(kSignals[i], OnSignal);
#ifdef _WIN32
        static const bool handled = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != FALSE;
        (void)handled;
#endif
    }
#ifdef _WIN32
    if (scope_ == Scope::Run) {
        ++runs;
        WatchSessionEnd();
    }
#endif
}

InterruptGuard::~InterruptGuard() {
#ifdef _WIN32
    if (scope_ == Scope::Run) --runs;
#endif
    if (--guards != 0) return;
    // Once a stop was asked for, the program is ending: a request that
    // comes while it says what happened changes nothing either.
    if (arrived.load() != 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (previous[i] != SIG_ERR) std::signal(kSignals[i], previous[i]);
}

int InterruptGuard::SignalNumber() { return arrived.load(); }

bool InterruptGuard::Interrupted() { return arrived.load() != 0; }

int InterruptGuard::ExitCode() { return arrived.load() != 0 ? 128 + arrived.load() : kExitInterrupted; }

int FinishAfterSignal(int exitCode, CliContext& context) {
    const int signal = InterruptGuard::SignalNumber();
    if (signal == 0 || exitCode == InterruptGuard::ExitCode()) return exitCode;
    const std::string name = signal == SIGINT ? "Ctrl-C"
                             : signal == SIGTERM ? "SIGTERM"
#ifdef SIGHUP
                             : signal == SIGHUP ? "SIGHUP (the terminal went)"
#endif
#ifdef SIGQUIT
                             : signal == SIGQUIT ? "SIGQUIT"
#endif
                                                 : "signal " + std::to_string(signal);
    ReportError(context, "stopped by " + name + " as the command ended; what is said above was done, and no more.");
    return InterruptGuard::ExitCode();
}

std::function<bool()> StopCheck(const std::function<bool()>& extra) {
    return [extra] { return InterruptGuard::Interrupted() || (extra && extra()); };
}

}  // namespace trovik::cli
