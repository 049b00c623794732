/*
 * ProbeChip runs a session whose body first checks each modem line and times the port's operations
 * and the sleeper's waits. It then reads word 0 and the device ID slowly and searches the settle
 * ladder for the shortest time at which repeated reads agree with the slow ones.
 * CountingPort::RunSequence counts each step of a sequence as the matching single call would be
 * counted. EstimateDuration turns such counts and the measured timings into an expected run time.
 */
#include "programmer/chip_probe.h"

#include <algorithm>

#include "programmer/programming_link.h"

namespace trovik {
namespace {

// How often each operation is repeated for its average; each DTR repetition is two line changes,
// which is why lineChange is halved below.
constexpr int kTimedLinePairs = 100;
constexpr int kTimedReads = 100;
constexpr int kTimedDelays = 1000;
constexpr int kTimedSleeps = 10;

// Before each trial read, a wait that moves its clock edges against an
// adapter's own status updates, so that the trials do not all meet one
// the same way.
constexpr std::array<std::chrono::microseconds, kSettleTrials> kTrialOffsets{
    std::chrono::microseconds(0), std::chrono::microseconds(250), std::chrono::microseconds(500),
    std::chrono::microseconds(750)};

// Times `count` runs of `operation` on the sleeper's clock, so a simulated clock gives virtual
// costs, and returns the mean; the first failing run gives -1 ns instead. For example, 100 DTR
// pairs taking 30 ms give 300 us per pair, so 150 us per change.
template <class Operation>
std::chrono::nanoseconds Average(const Sleeper& clock, int count, Operation operation) {
    const auto start = clock.Now();
    for (int i = 0; i < count; ++i)
        if (!operation()) return std::chrono::nanoseconds(-1);
    return (clock.Now() - start) / count;
}

// The port's own reason is added only when it has one, between the failed action and the advice
// about modem-control lines.
std::string LineFailure(SerialPort& port, const std::string& what) {
    std::string message = "The port cannot " + what;
    const std::string reason = port.LastError();
    if (!reason.empty()) message += ": " + reason;
    return message + ". The programming adapter needs DTR, RTS, CTS and the break of the transmit line; "
                     "check that this is a serial port with modem-control lines (some USB adapters lack them).";
}

std::string SettleName(std::chrono::microseconds settle) {
    return "a settle time of " + std::to_string(settle.count()) + " us";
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
        // Each change is tried on its own so the message names the one that failed; the list ends
        // with both lines lowered.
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
        Sleeper& sleeper = session.Timing();
        PortTimings& t = outcome_.timings;
        t.lineChange = Average(sleeper, kTimedLinePairs, [&] {
                           return port.SetLine(ModemLine::Dtr, true) && port.SetLine(ModemLine::Dtr, false);
                       }) / 2;
        t.ctsRead = Average(sleeper, kTimedReads, [&] { return port.ReadCts(cts); });
        if (t.lineChange.count() < 0 || t.ctsRead.count() < 0) {
            session.Fail(LineFailure(port, "keep changing DTR or reading CTS"));
            return false;
        }
        // These two cannot fail; the averages include whatever overshoot the sleeper's delay and 1
        // ms sleep have on this system.
        t.shortDelay = Average(sleeper, kTimedDelays, [&] {
            sleeper.ShortDelay();
            return true;
        });
        t.sleepOneMs = Average(sleeper, kTimedSleeps, [&] {
            sleeper.SleepMs(1);
            return true;
        });
        return !session.StopRequested();
    }

    // Word 0 first, slowly, then at settle times growing from 0 until
    // every trial agrees; then the device ID the same way, from the
    // settle time word 0 allowed on (the address stays at the device ID
    // once it is reached, and word 0 is reached again only through
    // program mode).
    void Run(ProgramModeSession& session) override {
        ProgrammingLink& link = session.Link();
        SettleSearch& search = outcome_.settle;
        // The last rung, 20000 us, gives the slow reference read that every faster read is
        // compared with.
        link.SetSettle(kSettleLadder.back());
        if (!session.Next("while reading word 0")) return;
        outcome_.word0 = link.ReadWord();
        // A second slow read must match the first; only then is the ladder searched for word 0,
        // since reads that disagree at the slowest setting leave nothing to compare.
        bool steady = link.ReadWord() == outcome_.word0;
        // FirstAgreeing never moves the address, so every trial there reads word 0 again.
        const std::optional<std::size_t> word0 = steady ? FirstAgreeing(session, 0, outcome_.word0) : std::nullopt;
        if (!session.Next("while reading the device ID")) return;
        // FirstAgreeing left a shorter settle time set, so the slow time is restored before the
        // reference read of the device ID.
        link.SetSettle(kSettleLadder.back());
        outcome_.deviceId = link.ReadDeviceId();
        // steady stays true only if both words read the same twice at the slow time.
        steady = link.ReadWord() == outcome_.deviceId && steady;
        if (link.Failed()) return;
        // Nothing to compare when no chip drives CTS.
        if (JudgePresence(std::vector<std::uint16_t>{outcome_.word0, outcome_.deviceId}) != ChipPresence::Answers)
            return;
        // The search counts as run only when the two slow reads show an answering chip.
        search.ran = true;
        search.unsteady = !steady;
        // Without a settle time for word 0, shortestAgreeing and recommended stay empty.
        if (!word0) return;
        const std::optional<std::size_t> both = FirstAgreeing(session, *word0, outcome_.deviceId);
        if (!both) return;
        search.shortestAgreeing = kSettleLadder[*both];
        // One rung longer for a margin, capped at the last rung: index 3 (200 us) recommends 300
        // us, and index 14 (15000 us) recommends 20000 us; index 0 stays 0.
        search.recommended = kSettleLadder[*both == 0 ? 0 : std::min(*both + 1, kSettleLadder.size() - 1)];
    }

private:
    // The first settle time of the ladder, from `start` on, at which every
    // trial read of the word at the current address gives `expected`.
    std::optional<std::size_t> FirstAgreeing(ProgramModeSession& session, std::size_t start, std::uint16_t expected) {
        ProgrammingLink& link = session.Link();
        // The last rung is the reference itself, so it is never tried; an index from here is at
        // most 14.
        for (std::size_t i = start; i + 1 < kSettleLadder.size(); ++i) {
            if (!session.Next("while trying " + SettleName(kSettleLadder[i]))) return std::nullopt;
            link.SetSettle(kSettleLadder[i]);
            bool agree = true;
            // Each trial waits a different offset (0, 250, 500 and 750 us) first; agree sits on
            // the right so every trial still reads after a mismatch.
            for (const std::chrono::microseconds offset : kTrialOffsets) {
                link.Wait(offset);
                agree = link.ReadWord() == expected && agree;
            }
            // A link failure during the trials ends the search with no result, rather than
            // treating the reads as agreement.
            if (link.Failed()) return std::nullopt;
            if (agree) return i;
        }
        return std::nullopt;
    }

    ProbeOutcome& outcome_;
};

}  // namespace

// Counts a whole sequence as its single calls would be counted, plus one transfer; Settle adds its
// amount in microseconds and Sleep its amount in milliseconds. The sequence is then passed on
// unchanged.
bool CountingPort::RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) {
    ++counts_.transfers;
    for (const LineStep& step : steps) {
        switch (step.op) {
            case LineOp::RaiseDtr:
            case LineOp::LowerDtr:
            case LineOp::RaiseRts:
            case LineOp::LowerRts: ++counts_.lineChanges; break;
            case LineOp::BreakOn:
            case LineOp::BreakOff: ++counts_.breakChanges; break;
            case LineOp::ReadCts: ++counts_.ctsReads; break;
            case LineOp::Pause: ++counts_.shortDelays; break;
            case LineOp::Settle: counts_.settled += std::chrono::microseconds(step.amount); break;
            case LineOp::Sleep: counts_.sleptMs += step.amount; break;
        }
    }
    return inner_->RunSequence(steps, levels);
}

// Each sleep millisecond costs at least 1 ms and each short delay at least kShortDelay, even when
// a virtual clock measured less. Break changes cost as much as a line change. For example, 2000
// changes at 150 us plus 100 ms of sleep at a measured 1.1 ms per millisecond give 410 ms, plus
// the settle waits.
std::chrono::nanoseconds EstimateDuration(const OperationCounts& counts, const PortTimings& timings) {
    const auto perMs = std::max<std::chrono::nanoseconds>(timings.sleepOneMs, std::chrono::milliseconds(1));
    const auto delay = std::max<std::chrono::nanoseconds>(timings.shortDelay, kShortDelay);
    return timings.lineChange * static_cast<long long>(counts.lineChanges + counts.breakChanges) +
           timings.ctsRead * static_cast<long long>(counts.ctsReads) +
           delay * static_cast<long long>(counts.shortDelays) + perMs * counts.sleptMs + counts.settled;
}

ProbeOutcome ProbeChip(const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                       SessionObserver& observer) {
    ProbeOutcome outcome;
    ProbeBody body(outcome);
    // Only the SessionResult part is overwritten, keeping what the body stored in the rest of the
    // outcome.
    static_cast<SessionResult&>(outcome) = RunSession(SessionPurpose::Probe, portName, ports, sleeper, observer, body);
    // Presence is judged from the two slow reads, and only when the session completed.
    if (outcome.end == SessionEnd::Completed)
        outcome.presence = JudgePresence(std::vector<std::uint16_t>{outcome.word0, outcome.deviceId});
    return outcome;
}

}  // namespace trovik
