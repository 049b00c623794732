#pragma once

#include <chrono>

#include "programmer/serial_port.h"

namespace trovik {

// Real sleeps for a programming run, with as little overshoot as the
// system allows while the object lives: on Linux the thread's timer slack
// is set to its minimum (and restored afterwards) and the last few tens of
// microseconds of each sleep are a busy wait; on Windows the timer
// resolution is 1 ms from the first sleep on (and the process is kept from
// losing it when its window is hidden), restored afterwards, and the last
// millisecond of each sleep is a busy wait.
// Create it on the thread that runs the programming.
class SystemSleeper : public Sleeper {
public:
    SystemSleeper();
    ~SystemSleeper() override;
    SystemSleeper(const SystemSleeper&) = delete;
    SystemSleeper& operator=(const SystemSleeper&) = delete;

    // At least the given time, even when a signal arrives meanwhile.
    void SleepMs(int milliseconds) override;

private:
#ifdef _WIN32
    void RaiseTimerResolution();

    bool timerRaised_ = false;
    bool throttlingChanged_ = false;
    unsigned long restore_ = 0;       // the power throttling control mask to restore
    unsigned long restoreState_ = 0;  // and its state
#else
    static constexpr std::chrono::nanoseconds kLatencyStep = std::chrono::microseconds(4);
    static constexpr std::chrono::nanoseconds kMaxWakeLatency = std::chrono::microseconds(200);

    unsigned long restore_ = 0;  // the timer slack to restore
    // How early to aim a wake-up, learnt from each sleep.
    std::chrono::nanoseconds wakeLatency_ = std::chrono::microseconds(50);
#endif
};

// What a run with the chip asks of the system while it lasts: that the
// machine does not go to sleep halfway (which would leave the chip in
// program mode), and, for a run whose sleeps are real, a raised priority
// where the system allows it. Everything is put back as it was when the
// object goes, however the run ends. Windows ties the request to stay
// awake to a thread: create and destroy the guard on the thread that runs
// the work.
class RunPowerGuard {
public:
    explicit RunPowerGuard(bool raisePriority);
    ~RunPowerGuard();
    RunPowerGuard(const RunPowerGuard&) = delete;
    RunPowerGuard& operator=(const RunPowerGuard&) = delete;

private:
    bool priorityRaised_ = false;
    long previousPriority_ = 0;  // the nice value; on Windows the priority class
#ifdef _WIN32
    bool keptAwake_ = false;
    unsigned long previousExecutionState_ = 0;
#endif
};

}  // namespace trovik
