/*
 * Turns chip operations into sequences of line steps and issues them to a SerialPort, either one
 * step at a time or batched into transfers on a port that takes sequences. The Append functions
 * build the steps as data. Issue either sends them through IssueOne or holds them in held_ until
 * Flush sends them. Along the way it tracks which lines, and whether the break, may be high, so
 * that MakeSafe can bring them low. The first failing port call sets failed_; after that, line
 * steps, pauses and sleeps issue nothing and reads give 0 bits. Sleeper's delays spin for short
 * waits and sleep through the bulk of long settles.
 */
#include "programmer/programming_link.h"

#include <thread>

namespace trovik {

namespace {

// The tail of a settle that spins instead of sleeping. A 1500 µs settle sleeps 1300 µs, then spins
// up to the end that was fixed before the sleep.
constexpr std::chrono::microseconds kSettleSpin{200};

}  // namespace

// A zero or negative duration returns at once, because the end has already been reached; Settle
// relies on this.
void BusyWait(std::chrono::nanoseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

void Sleeper::ShortDelay() { BusyWait(kShortDelay); }

void Sleeper::Settle(std::chrono::microseconds duration) {
    // Milliseconds of spinning at every bit read would keep a processor
    // busy for minutes on a slow adapter: the bulk of a long settle time
    // sleeps (a late wake-up only lengthens it), the end spins.
    const auto end = std::chrono::steady_clock::now() + duration;
    if (duration > kSettleSpin) std::this_thread::sleep_for(duration - kSettleSpin);
    // If the sleep woke past the end, the remaining duration is negative and BusyWait returns
    // without spinning.
    BusyWait(end - std::chrono::steady_clock::now());
}

// Steady clock time as nanoseconds since its epoch; only the difference between two calls carries
// meaning.
std::chrono::nanoseconds Sleeper::Now() const { return std::chrono::steady_clock::now().time_since_epoch(); }

namespace {

// Any line other than DTR maps to the RTS operation.
LineStep Raise(ModemLine line) { return {line == ModemLine::Dtr ? LineOp::RaiseDtr : LineOp::RaiseRts}; }
LineStep Lower(ModemLine line) { return {line == ModemLine::Dtr ? LineOp::LowerDtr : LineOp::LowerRts}; }
LineStep Set(ModemLine line, bool raised) { return raised ? Raise(line) : Lower(line); }
constexpr LineStep kPause{LineOp::Pause};

}  // namespace

// A bit is five steps for a 0 and six for a 1. A 0 lowers the data line at the start and a 1
// lowers it at the end, so both lines are low after every bit.
void AppendBit(LineSequence& steps, bool bit) {
    steps.push_back(Set(kLineAssignment.dataToChip, bit));
    steps.push_back(Raise(kLineAssignment.clock));
    steps.push_back(kPause);
    steps.push_back(Lower(kLineAssignment.clock));
    steps.push_back(kPause);
    if (bit) steps.push_back(Lower(kLineAssignment.dataToChip));
}

// Increment Address, 0x06, goes out as the bits 0, 1, 1, 0, 0, 0.
void AppendCommand(LineSequence& steps, ChipCommand command) {
    const auto code = static_cast<unsigned>(command);
    for (int i = 0; i < kCommandBits; ++i) AppendBit(steps, ((code >> i) & 1U) != 0);
}

// Sixteen clocked bits in all, with 0 as the start and stop bits; bits 14 and 15 of word are never
// sent.
void AppendDataFrame(LineSequence& steps, std::uint16_t word) {
    AppendBit(steps, false);
    for (int i = 0; i < kWordBits; ++i) AppendBit(steps, ((word >> i) & 1U) != 0);
    AppendBit(steps, false);
}

void AppendReadFrame(LineSequence& steps, std::chrono::microseconds settle) {
    // Start clock: the chip starts driving its data line; nothing to sample.
    steps.push_back(Raise(kLineAssignment.clock));
    steps.push_back(Lower(kLineAssignment.clock));
    for (int i = 0; i < kWordBits; ++i) {
        steps.push_back(Raise(kLineAssignment.clock));
        steps.push_back(kPause);
        // The settle goes out as a 32-bit count of microseconds, and a zero settle adds no step.
        if (settle.count() > 0) steps.push_back({LineOp::Settle, static_cast<std::int32_t>(settle.count())});
        // The sample is taken while the clock is still high, after its pause and any settle.
        steps.push_back({LineOp::ReadCts});
        steps.push_back(Lower(kLineAssignment.clock));
        steps.push_back(kPause);
    }
    // Stop clock.
    steps.push_back(Raise(kLineAssignment.clock));
    steps.push_back(Lower(kLineAssignment.clock));
}

std::uint16_t WordFromLevels(const std::vector<bool>& levels) {
    // The word arrives least significant bit first: each sample enters at
    // bit 13 and moves down one place per later clock.
    std::uint16_t word = 0;
    for (int i = 0; i < kWordBits; ++i) {
        if (static_cast<std::size_t>(i) < levels.size() && levels[static_cast<std::size_t>(i)])
            word = static_cast<std::uint16_t>(word | 0x2000U);
        // There is no shift after the last sample. With levels 1, 0, 0, …, the first sample's
        // 0x2000 is shifted thirteen times to 0x0001. Levels beyond fourteen are ignored.
        if (i < kWordBits - 1) word = static_cast<std::uint16_t>(word >> 1);
    }
    return word;
}

// Gives, for example, "the port could not lower DTR: " followed by the port's reason. It runs only
// on the first failure, because every caller returns early once failed_ is set.
void ProgrammingLink::Fail(const std::string& what) {
    failed_ = true;
    failure_ = "the port could not " + std::string(what);
    std::string reason = port_.LastError();
    if (!reason.empty()) failure_ += ": " + reason;
}

// A raise marks the line as possibly high before the port call, so a raise that fails still counts
// as high. The mark is cleared only after the port confirms a lower.
bool ProgrammingLink::SetLine(ModemLine line, bool raised) {
    if (failed_) return false;
    bool& mayBeHigh = lineMayBeHigh_[static_cast<std::size_t>(line)];
    if (raised) mayBeHigh = true;
    if (!port_.SetLine(line, raised)) {
        const std::string_view name = line == ModemLine::Dtr ? "DTR" : "RTS";
        Fail(std::string(raised ? "raise " : "lower ") + std::string(name));
        return false;
    }
    if (!raised) mayBeHigh = false;
    return true;
}

// The same rule applies to the break: it is marked as possibly on before the call and cleared only
// after a confirmed switch-off.
bool ProgrammingLink::SetBreak(bool on) {
    if (failed_) return false;
    if (on) breakMayBeOn_ = true;
    if (!port_.SetBreak(on)) {
        Fail(on ? "switch the break on" : "switch the break off");
        return false;
    }
    if (!on) breakMayBeOn_ = false;
    return true;
}

// A failed read returns false, so it looks like a 0 bit; callers tell the two apart through
// Failed().
bool ProgrammingLink::ReadCts() {
    if (failed_) return false;
    bool raised = false;
    if (!port_.ReadCts(raised)) {
        Fail("read CTS");
        return false;
    }
    return raised;
}

// After a failure, a ReadCts step still appends a level (false). The level count therefore stays
// one per read, while line and break steps are stopped inside SetLine and SetBreak.
void ProgrammingLink::IssueOne(const LineStep& step, std::vector<bool>* levels) {
    switch (step.op) {
        case LineOp::RaiseDtr: SetLine(ModemLine::Dtr, true); break;
        case LineOp::LowerDtr: SetLine(ModemLine::Dtr, false); break;
        case LineOp::RaiseRts: SetLine(ModemLine::Rts, true); break;
        case LineOp::LowerRts: SetLine(ModemLine::Rts, false); break;
        case LineOp::BreakOn: SetBreak(true); break;
        case LineOp::BreakOff: SetBreak(false); break;
        case LineOp::ReadCts: {
            const bool level = ReadCts();
            if (levels) levels->push_back(level);
            break;
        }
        case LineOp::Pause:
            if (!failed_) timing_.ShortDelay();
            break;
        case LineOp::Settle:
            if (!failed_) timing_.Settle(std::chrono::microseconds(step.amount));
            break;
        case LineOp::Sleep:
            if (!failed_) timing_.SleepMs(step.amount);
            break;
    }
}

// What a step may leave high, noted before it goes out: a line that is
// being raised may be high from then on, whatever the port answers.
void ProgrammingLink::Track(const LineStep& step) {
    // Lowers are not noted here; Flush clears their marks only once the transfer has gone out.
    switch (step.op) {
        case LineOp::RaiseDtr: lineMayBeHigh_[static_cast<std::size_t>(ModemLine::Dtr)] = true; break;
        case LineOp::RaiseRts: lineMayBeHigh_[static_cast<std::size_t>(ModemLine::Rts)] = true; break;
        case LineOp::BreakOn: breakMayBeOn_ = true; break;
        default: break;
    }
}

void ProgrammingLink::Flush(std::vector<bool>* levels) {
    if (held_.empty()) return;
    // Once the link has failed, held steps are dropped unsent.
    if (failed_) {
        held_.clear();
        return;
    }
    std::vector<bool> got;
    if (!port_.RunSequence(held_, got)) {
        // Part of the transfer may have gone out: nothing is known.
        lineMayBeHigh_ = {true, true};
        breakMayBeOn_ = true;
        const std::size_t size = held_.size();
        held_.clear();
        Fail("complete a transfer of " + std::to_string(size) + " line operations");
        return;
    }
    // After a successful transfer only lowers and break-off clear their marks; raises and break-on
    // were already marked by Track when they were held.
    for (const LineStep& step : held_) {
        switch (step.op) {
            case LineOp::LowerDtr: lineMayBeHigh_[static_cast<std::size_t>(ModemLine::Dtr)] = false; break;
            case LineOp::LowerRts: lineMayBeHigh_[static_cast<std::size_t>(ModemLine::Rts)] = false; break;
            case LineOp::BreakOff: breakMayBeOn_ = false; break;
            default: break;
        }
    }
    held_.clear();
    // The port's levels reach the caller only when the whole transfer succeeded.
    if (levels) levels->insert(levels->end(), got.begin(), got.end());
}

// On a port that takes sequences, an IncrementAddress issued alone is only held. The next ReadWord
// adds its read, and both go out as one transfer.
void ProgrammingLink::Issue(const LineSequence& steps, std::vector<bool>* levels) {
    if (!port_.TakesSequences()) {
        for (const LineStep& step : steps) IssueOne(step, levels);
        return;
    }
    // Steps that return nothing wait for those that do; a sleep, a read
    // and the break (program mode itself) go out at once.
    bool now = false;
    for (const LineStep& step : steps) {
        // A sleep must start after the steps before it have gone out, so those are flushed first
        // and the sleep is timed on this side.
        if (step.op == LineOp::Sleep) {
            Flush(levels);
            IssueOne(step, levels);
            continue;
        }
        // After a failure, only sleeps still reach IssueOne, which skips them; other steps are
        // dropped.
        if (failed_) continue;
        Track(step);
        held_.push_back(step);
        now = now || step.op == LineOp::ReadCts || step.op == LineOp::BreakOn || step.op == LineOp::BreakOff;
    }
    // Without a read or break step the held steps wait, to be sent by a later sleep, read or
    // break.
    if (now) Flush(levels);
}

void ProgrammingLink::SendBit(bool bit) {
    LineSequence steps;
    AppendBit(steps, bit);
    Issue(steps);
}

void ProgrammingLink::SendCommand(ChipCommand command) {
    LineSequence steps;
    AppendCommand(steps, command);
    Issue(steps);
}

void ProgrammingLink::SendDataFrame(std::uint16_t word) {
    LineSequence steps;
    AppendDataFrame(steps, word);
    Issue(steps);
}

void ProgrammingLink::ShortDelay() { Issue({kPause}); }

void ProgrammingLink::Sleep(int milliseconds) { Issue({{LineOp::Sleep, milliseconds}}); }

// A zero or negative wait issues nothing.
void ProgrammingLink::Wait(std::chrono::microseconds duration) {
    if (duration.count() > 0) Issue({{LineOp::Settle, static_cast<std::int32_t>(duration.count())}});
}

// Each sleep flushes what precedes it. The lowers therefore reach the port before the 1 ms wait,
// and the break before the 1000 ms wait.
void ProgrammingLink::EnterProgrammingMode() {
    Issue({Lower(kLineAssignment.dataToChip),
           Lower(kLineAssignment.clock),
           {LineOp::Sleep, kEnterSettleMs},
           {LineOp::BreakOn},
           {LineOp::Sleep, kEnterHoldMs}});
}

// BreakOff makes Issue flush at once, so any steps still held go out before program mode is left.
void ProgrammingLink::LeaveProgrammingMode() { Issue({{LineOp::BreakOff}}); }

// The sleep flushes the command first, so the 10 ms count from after it has gone out.
void ProgrammingLink::BeginProgramming() {
    LineSequence steps;
    AppendCommand(steps, ChipCommand::BeginProgramming);
    steps.push_back({LineOp::Sleep, kProgrammingTimeMs});
    Issue(steps);
}

void ProgrammingLink::IncrementAddress() { SendCommand(ChipCommand::IncrementAddress); }

// On a port that takes sequences, everything before the sleep goes out as one transfer.
void ProgrammingLink::ProgramWord(std::uint16_t word) {
    LineSequence steps;
    AppendCommand(steps, ChipCommand::LoadData);
    steps.push_back(kPause);
    AppendDataFrame(steps, word);
    AppendCommand(steps, ChipCommand::BeginProgramming);
    steps.push_back({LineOp::Sleep, kProgrammingTimeMs});
    Issue(steps);
}

// Nothing here forces a flush, so on a port that takes sequences the steps wait for a later read,
// break or sleep.
void ProgrammingLink::LoadConfiguration(std::uint16_t word) {
    LineSequence steps;
    AppendCommand(steps, ChipCommand::LoadConfiguration);
    steps.push_back(kPause);
    AppendDataFrame(steps, word);
    Issue(steps);
}

// All ones go into the frame, and no Begin Programming follows, so nothing is written.
std::uint16_t ProgrammingLink::ReadDeviceId() {
    LoadConfiguration(kWordMask);
    for (int i = 0; i < kDeviceIdIncrements; ++i) IncrementAddress();
    return ReadWord();
}

// No increment follows Begin Programming, so the address stays at 0x2007 and a ReadWord reads back
// the word just written.
void ProgrammingLink::ProgramConfigurationWord(std::uint16_t word) {
    LoadConfiguration(word);
    for (int i = 0; i < kConfigurationIncrements; ++i) IncrementAddress();
    BeginProgramming();
}

// On a failed port the levels are missing or all false, so the word is 0; check Failed().
std::uint16_t ProgrammingLink::ReadWord() {
    LineSequence steps;
    AppendCommand(steps, ChipCommand::ReadData);
    steps.push_back(kPause);
    AppendReadFrame(steps, settle_);
    std::vector<bool> levels;
    Issue(steps, &levels);
    return WordFromLevels(levels);
}

// A count of 0 issues nothing and returns an empty vector.
std::vector<std::uint16_t> ProgrammingLink::ReadWords(std::size_t count) {
    LineSequence steps;
    for (std::size_t i = 0; i < count; ++i) {
        AppendCommand(steps, ChipCommand::ReadData);
        steps.push_back(kPause);
        AppendReadFrame(steps, settle_);
        AppendCommand(steps, ChipCommand::IncrementAddress);
    }
    // On a port that takes sequences the increment after the last read
    // waits for the next transfer, as every step that returns nothing does.
    std::vector<bool> levels;
    Issue(steps, &levels);
    constexpr auto kBits = static_cast<std::size_t>(kWordBits);
    // A level count other than fourteen per word also gives an empty result.
    if (failed_ || levels.size() != count * kBits) return {};
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < count; ++i) {
        const auto first = levels.begin() + static_cast<std::ptrdiff_t>(i * kBits);
        words.push_back(WordFromLevels(std::vector<bool>(first, first + static_cast<std::ptrdiff_t>(kBits))));
    }
    return words;
}

// Calls the port directly, not through SetLine or SetBreak, so it still acts after failed_ is set.
// Each call is wrapped so that a throw does not skip the next step, and a mark is cleared only
// when its call succeeds.
void ProgrammingLink::MakeSafe() noexcept {
    held_.clear();
    // Programming voltage first, so no clock edge below can reach a chip
    // that is still in program mode.
    try {
        if (breakMayBeOn_ && port_.SetBreak(false)) breakMayBeOn_ = false;
    } catch (...) {
    }
    for (ModemLine line : {kLineAssignment.dataToChip, kLineAssignment.clock}) {
        bool& mayBeHigh = lineMayBeHigh_[static_cast<std::size_t>(line)];
        try {
            if (mayBeHigh && port_.SetLine(line, false)) mayBeHigh = false;
        } catch (...) {
        }
    }
}

}  // namespace trovik
