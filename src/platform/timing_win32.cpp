#include <chrono>

#include "platform/win32.h"
#include <timeapi.h>

#include "platform/timing.h"

namespace trovik {

namespace {

using SetProcessInformationFunction = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
using GetProcessInformationFunction = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);

// Windows 8 and later have these; looked up at run time so the program
// still starts on older systems.
template <typename Function>
Function Kernel32Function(const char* name) {
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

}  // namespace

SystemSleeper::SystemSleeper() = default;

SystemSleeper::~SystemSleeper() {
    if (!timerRaised_) return;
    ::timeEndPeriod(1);
    if (throttlingChanged_) {
        if (auto set = Kernel32Function<SetProcessInformationFunction>("SetProcessInformation")) {
            PROCESS_POWER_THROTTLING_STATE state{};
            state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
            state.ControlMask = restore_ & PROCESS_POWER_THROTTLING_VALID_FLAGS;
            state.StateMask = restoreState_ & state.ControlMask;
            set(::GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
        }
    }
}

void SystemSleeper::RaiseTimerResolution() {
    timerRaised_ = true;
    // Without this a sleep lasts whole ticks of the system timer, 15.6 ms.
    ::timeBeginPeriod(1);
    // Windows 11 drops a 1 ms timer for a process whose window is
    // minimised or hidden, unless the process opts out.
    auto set = Kernel32Function<SetProcessInformationFunction>("SetProcessInformation");
    if (!set) return;
    PROCESS_POWER_THROTTLING_STATE before{};
    before.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    if (auto get = Kernel32Function<GetProcessInformationFunction>("GetProcessInformation"))
        if (!get(::GetCurrentProcess(), ProcessPowerThrottling, &before, sizeof before)) before = {};
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask = before.ControlMask | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    state.StateMask = before.StateMask & ~static_cast<ULONG>(PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION);
    if (set(::GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state)) {
        throttlingChanged_ = true;
        restore_ = before.ControlMask;
        restoreState_ = before.StateMask;
    }
}

void SystemSleeper::SleepMs(int milliseconds) {
    if (milliseconds <= 0) return;
    if (!timerRaised_) RaiseTimerResolution();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Sleep(n) may end a little before n ms have passed, and a tick after
    // them: sleep while a whole millisecond is left to spare, spin the rest.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 2) break;
        ::Sleep(static_cast<DWORD>(left - 1));
    }
    while (Clock::now() < deadline) {
    }
}

RunPowerGuard::RunPowerGuard(bool raisePriority) {
    // A machine that sleeps halfway through a run leaves the chip in
    // program mode; the display may still go dark.
    previousExecutionState_ = ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    keptAwake_ = previousExecutionState_ != 0;
    if (!raisePriority) return;
    const DWORD previous = ::GetPriorityClass(::GetCurrentProcess());
    if (previous == 0 || previous == HIGH_PRIORITY_CLASS || previous == REALTIME_PRIORITY_CLASS) return;
    if (!::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS)) return;
    priorityRaised_ = true;
    previousPriority_ = static_cast<long>(previous);
}

RunPowerGuard::~RunPowerGuard() {
    if (priorityRaised_) ::SetPriorityClass(::GetCurrentProcess(), static_cast<DWORD>(previousPriority_));
    // What the thread asked for before, if it asked for anything lasting;
    // else nothing any more.
    if (keptAwake_)
        ::SetThreadExecutionState((previousExecutionState_ & ES_CONTINUOUS) != 0 ? previousExecutionState_
                                                                                 : ES_CONTINUOUS);
}

}  // namespace trovik
