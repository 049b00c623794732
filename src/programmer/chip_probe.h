#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programmer/program_mode_session.h"
#include "programmer/serial_port.h"

namespace trovik {

// Every port operation and wait of a run, counted.
struct OperationCounts {
    std::size_t lineChanges = 0;   // DTR and RTS
    std::size_t breakChanges = 0;
    std::size_t ctsReads = 0;
    std::size_t shortDelays = 0;
    std::chrono::microseconds settled{0};  // settle waits, added up
    long long sleptMs = 0;
    std::size_t transfers = 0;  // sequences sent to a port that takes them
};

// Counts what passes to the port it wraps.
class CountingPort : public SerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> inner, OperationCounts& counts)
        : inner_(std::move(inner)), counts_(counts) {}
    bool SetLine(ModemLine line, bool raised) override {
        ++counts_.lineChanges;
        return inner_->SetLine(line, raised);
    }
    bool ReadCts(bool& raised) override {
        ++counts_.ctsReads;
        return inner_->ReadCts(raised);
    }
    bool SetBreak(bool on) override {
        ++counts_.breakChanges;
        return inner_->SetBreak(on);
    }
    std::string LastError() const override { return inner_->LastError(); }
    bool TakesSequences() const override { return inner_->TakesSequences(); }
    bool RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) override;

private:
    std::unique_ptr<SerialPort> inner_;
    OperationCounts& counts_;
};

class CountingPortFactory : public PortFactory {
public:
    CountingPortFactory(PortFactory& inner, OperationCounts& counts) : inner_(inner), counts_(counts) {}
    PortOpenResult Open(const std::string& name) override {
        PortOpenResult opened = inner_.Open(name);
        if (opened.port) opened.port = std::make_unique<CountingPort>(std::move(opened.port), counts_);
        return opened;
    }

private:
    PortFactory& inner_;
    OperationCounts& counts_;
};

class CountingSleeper : public Sleeper {
public:
    CountingSleeper(Sleeper& inner, OperationCounts& counts) : inner_(inner), counts_(counts) {}
    void SleepMs(int milliseconds) override {
        counts_.sleptMs += milliseconds;
        inner_.SleepMs(milliseconds);
    }
    void ShortDelay() override {
        ++counts_.shortDelays;
        inner_.ShortDelay();
    }
    void Settle(std::chrono::microseconds duration) override {
        counts_.settled += duration;
        inner_.Settle(duration);
    }
    std::chrono::nanoseconds Now() const override { return inner_.Now(); }

private:
    Sleeper& inner_;
    OperationCounts& counts_;
};

// What one operation takes on a port, measured.
struct PortTimings {
    std::chrono::nanoseconds lineChange{0};
    std::chrono::nanoseconds ctsRead{0};
    std::chrono::nanoseconds shortDelay{0};
    std::chrono::nanoseconds sleepOneMs{0};  // a 1 ms sleep, overshoot included
};

// How long the counted operations take at the measured timings. A sleep
// counts at least its nominal length, so a virtual clock still gives the
// time a real run would wait; settle waits count as they are.
std::chrono::nanoseconds EstimateDuration(const OperationCounts& counts, const PortTimings& timings);

// The settle times probe tries, shortest first; the last is the slow,
// safe read every other read is compared with.
inline constexpr std::array<std::chrono::microseconds, 16> kSettleLadder{
    std::chrono::microseconds(0),    std::chrono::microseconds(50),    std::chrono::microseconds(100),
    std::chrono::microseconds(200),  std::chrono::microseconds(300),   std::chrono::microseconds(500),
    std::chrono::microseconds(750),  std::chrono::microseconds(1000),  std::chrono::microseconds(1500),
    std::chrono::microseconds(2000), std::chrono::microseconds(3000),  std::chrono::microseconds(5000),
    std::chrono::microseconds(7500), std::chrono::microseconds(10000), std::chrono::microseconds(15000),
    std::chrono::microseconds(20000)};
// How often each word is read at each settle time tried.
inline constexpr int kSettleTrials = 4;

// What probe found out about the port's settle time.
struct SettleSearch {
    bool ran = false;  // a chip answered and the reads were compared
    // The slow reads of a word disagreed with each other: no settle time
    // can be trusted on this port.
    bool unsteady = false;
    // The shortest settle time at which every read agreed with the slow
    // ones; none when even the longest but one did not.
    std::optional<std::chrono::microseconds> shortestAgreeing;
    // What runs should use: the shortest that agreed, one step of the
    // ladder longer for a margin (0 stays 0: such a port's reads are fresh).
    std::optional<std::chrono::microseconds> recommended;
};

struct ProbeOutcome : SessionResult {
    ChipPresence presence = ChipPresence::NoChip;  // when the session completed
    std::uint16_t word0 = 0;     // as the slow, safe reads gave them
    std::uint16_t deviceId = 0;
    PortTimings timings;
    SettleSearch settle;
};

// Checks that DTR and RTS can be raised and lowered and CTS read, times
// those operations and the sleeps, then enters program mode and reads word
// 0 and the device ID at 0x2006, each slowly (the longest settle time of
// the ladder) and then again and again with settle times growing from 0,
// until the reads agree with the slow ones: the settle time this port
// needs. Leaves program mode; nothing is ever programmed, and the lines
// are left safe on every way out. Timing toggles only DTR, never the
// clock, so the chip sees nothing of it. Timings are taken by the
// sleeper's clock, so a simulated adapter's virtual costs show too.
ProbeOutcome ProbeChip(const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                       SessionObserver& observer);

}  // namespace trovik
