#include "programmer/chip_probe.h"

#include <algorithm>

#include "programmer/programming_link.h"

namespace trovik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimedLinePairs = 100;
constexpr int kTimedReads = 100;
constexpr int kTimedDelays = 1000;
constexpr int kTimedSleeps = 10;

template <class Operation>
std::chrono::nanoseconds Average(int count, Operation operation) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (!operation()) return std::chrono::nanoseconds(-1);
    return (Clock::now() - start) / count;
}

std::string LineFailure(SerialPort& port, const std::string& what) {
    std::string message = "The port cannot " + what;
    const std::string reason = port.LastError();
    if (!reason.empty()) message += ": " + reason;
    return message + ". The programming adapter needs DTR, RTS, CTS and the break of the transmit line; "
                     "check that this is a serial port with modem-control lines (some USB adapters lack them).";
}

class ProbeBody : public SessionBody {
public:
    explicit ProbeBody(ProbeOutcome& outcome) : outcome_(outcome) {}

    // Each line on its own first, so that a failure names the line; then
    // the timings.
    bool Prepare(ProgramModeSession& session) override {
        SerialPort& port = session.Port();
        struct Check {
            ModemLine line;
            bool raised;
            const char* what;
        };
        for (const Check& c : {Check{ModemLine::Dtr, true, "raise DTR"}, Check{ModemLine::Dtr, false, "lower DTR"},
                               Check{ModemLine::Rts, true, "raise RTS"}, Check{ModemLine::Rts, false, "lower RTS"}}) {
            if (!port.SetLine(c.line, c.raised)) {
                session.Fail(LineFailure(port, c.what));
                return false;
            }
        }
        bool cts = false;
        if (!port.ReadCts(cts)) {
            session.Fail(LineFailure(port, "read CTS"));
            return false;
        }
        if (session.StopRequested()) return false;

        // Data line only: without a clock edge the chip latches nothing.
        PortTimings& t = outcome_.timings;
        t.lineChange = Average(kTimedLinePairs, [&] {
                           return port.SetLine(ModemLine::Dtr, true) && port.SetLine(ModemLine::Dtr, false);
                       }) / 2;
        t.ctsRead = Average(kTimedReads, [&] { return port.ReadCts(cts); });
        if (t.lineChange.count() < 0 || t.ctsRead.count() < 0) {
            session.Fail(LineFailure(port, "keep changing DTR or reading CTS"));
            return false;
        }
        Sleeper& sleeper = session.Timing();
        t.shortDelay = Average(kTimedDelays, [&] {
            sleeper.ShortDelay();
            return true;
        });
        t.sleepOneMs = Average(kTimedSleeps, [&] {
            sleeper.SleepMs(1);
            return true;
        });
        return !session.StopRequested();
    }

    void Run(ProgramModeSession& session) override {
        if (!session.Next("while reading word 0")) return;
        outcome_.word0 = session.Link().ReadWord();
        if (!session.Next("while reading the device ID")) return;
        outcome_.deviceId = session.Link().ReadDeviceId();
    }

private:
    ProbeOutcome& outcome_;
};

}  // namespace

std::chrono::nanoseconds EstimateDuration(const OperationCounts& counts, const PortTimings& timings) {
    const auto perMs = std::max<std::chrono::nanoseconds>(timings.sleepOneMs, std::chrono::milliseconds(1));
    const auto delay = std::max<std::chrono::nanoseconds>(timings.shortDelay, kShortDelay);
    return timings.lineChange * static_cast<long long>(counts.lineChanges + counts.breakChanges) +
           timings.ctsRead * static_cast<long long>(counts.ctsReads) +
           delay * static_cast<long long>(counts.shortDelays) + perMs * counts.sleptMs;
}

ProbeOutcome ProbeChip(const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                       SessionObserver& observer) {
    ProbeOutcome outcome;
    ProbeBody body(outcome);
    static_cast<SessionResult&>(outcome) = RunSession(SessionPurpose::Probe, portName, ports, sleeper, observer, body);
    if (outcome.end == SessionEnd::Completed)
        outcome.presence = JudgePresence(std::vector<std::uint16_t>{outcome.word0, outcome.deviceId});
    return outcome;
}

}  // namespace trovik
