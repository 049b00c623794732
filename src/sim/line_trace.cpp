/*
 * Records a port's, a port factory's and a sleeper's line operations as a text trace, one
 * operation per line. Each Tracing wrapper records the operation and forwards it to the object it
 * wraps, and failures become comment lines. ReplayLineTrace drives a SimulatedChip on a
 * VirtualClock with those lines. Each recorded CTS level is checked against what the chip drives,
 * so a trace replays only if the chip would answer the same way.
 */
#include "sim/line_trace.h"

#include <charconv>

#include "sim/virtual_clock.h"

namespace trovik {

// CLOSE is recorded once the wrapped port has been released.
TracingPort::~TracingPort() {
    inner_.reset();
    trace_.Record("CLOSE");
}

// A failure is added as a comment with the wrapped port's last error; the result passes through
// unchanged.
bool TracingPort::Noted(bool ok) {
    if (!ok) trace_.Comment("failed: " + inner_->LastError());
    return ok;
}

bool TracingPort::SetLine(ModemLine line, bool raised) {
    // Rows select the line (DTR, then RTS) and columns the level (cleared, then set).
    static constexpr std::string_view kNames[2][2] = {{"CLRDTR", "SETDTR"}, {"CLRRTS", "SETRTS"}};
    trace_.Record(kNames[line == ModemLine::Dtr ? 0 : 1][raised ? 1 : 0]);
    return Noted(inner_->SetLine(line, raised));
}

// CTS is recorded after the read, because replay checks that level. A failed read becomes a "#"
// line, which replay skips.
bool TracingPort::ReadCts(bool& raised) {
    const bool ok = inner_->ReadCts(raised);
    if (!ok) {
        trace_.Record("# CTS read failed: " + inner_->LastError());
        return false;
    }
    trace_.Record(raised ? "CTS 1" : "CTS 0");
    return true;
}

bool TracingPort::SetBreak(bool on) {
    trace_.Record(on ? "BREAK ON" : "BREAK OFF");
    return Noted(inner_->SetBreak(on));
}

// The sequence runs on the wrapped port first and is recorded afterwards from the steps. CTS
// levels are taken from the entries it appended from index first on; if levels already held 2
// entries, the first ReadCts step reports levels[2]. A missing level is recorded as CTS 0.
bool TracingPort::RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) {
    const std::size_t first = levels.size();
    if (!inner_->RunSequence(steps, levels)) {
        trace_.Comment("transfer of " + std::to_string(steps.size()) + " steps failed: " + inner_->LastError());
        return false;
    }
    trace_.Comment("transfer: " + std::to_string(steps.size()) + " steps");
    std::size_t read = first;
    for (const LineStep& step : steps) {
        switch (step.op) {
            case LineOp::RaiseDtr: trace_.Record("SETDTR"); break;
            case LineOp::LowerDtr: trace_.Record("CLRDTR"); break;
            case LineOp::RaiseRts: trace_.Record("SETRTS"); break;
            case LineOp::LowerRts: trace_.Record("CLRRTS"); break;
            case LineOp::BreakOn: trace_.Record("BREAK ON"); break;
            case LineOp::BreakOff: trace_.Record("BREAK OFF"); break;
            case LineOp::ReadCts:
                trace_.Record(read < levels.size() && levels[read] ? "CTS 1" : "CTS 0");
                ++read;
                break;
            case LineOp::Pause: trace_.Record("DELAY"); break;
            case LineOp::Settle: trace_.Record("SETTLE " + std::to_string(step.amount)); break;
            case LineOp::Sleep: trace_.Record("SLEEP " + std::to_string(step.amount)); break;
        }
    }
    return true;
}

// OPEN is recorded before the attempt. On success the port is wrapped so that its operations enter
// the same trace.
PortOpenResult TracingPortFactory::Open(const std::string& name) {
    trace_.Record("OPEN " + name);
    PortOpenResult opened = inner_.Open(name);
    if (!opened.port) {
        trace_.Comment("open failed: " + opened.error);
        return opened;
    }
    trace_.Record("SETTINGS " + opened.settings);
    opened.port = std::make_unique<TracingPort>(std::move(opened.port), trace_);
    return opened;
}

void TracingSleeper::SleepMs(int milliseconds) {
    trace_.Record("SLEEP " + std::to_string(milliseconds));
    inner_.SleepMs(milliseconds);
}

void TracingSleeper::ShortDelay() {
    trace_.Record("DELAY");
    inner_.ShortDelay();
}

void TracingSleeper::Settle(std::chrono::microseconds duration) {
    trace_.Record("SETTLE " + std::to_string(duration.count()));
    inner_.Settle(duration);
}

ReplayResult ReplayLineTrace(std::string_view trace, SimulatedChip& chip) {
    VirtualClock clock;
    std::size_t lineNumber = 0;
    while (!trace.empty()) {
        const std::size_t end = trace.find('\n');
        const std::string_view line = trace.substr(0, end);
        // A last line without a newline is consumed whole.
        trace.remove_prefix(end == std::string_view::npos ? trace.size() : end + 1);
        ++lineNumber;
        auto fail = [&](const std::string& why) {
            return ReplayResult{false, "line " + std::to_string(lineNumber) + " (" + std::string(line) + "): " + why};
        };
        // Comments and the open, settings and close lines carry no line operation, so they are
        // skipped.
        if (line.empty() || line.starts_with('#') || line.starts_with("OPEN ") ||
            line.starts_with("SETTINGS ") || line == "CLOSE")
            continue;
        if (line == "SETDTR" || line == "CLRDTR")
            chip.SetDtr(line == "SETDTR", clock.Now());
        else if (line == "SETRTS" || line == "CLRRTS")
            chip.SetRts(line == "SETRTS", clock.Now());
        else if (line == "BREAK ON" || line == "BREAK OFF")
            chip.SetBreak(line == "BREAK ON", clock.Now());
        else if (line == "DELAY")
            clock.ShortDelay();
        else if (line == "CTS 0" || line == "CTS 1") {
            // Checking CTS does not advance the clock.
            if (chip.Cts() != (line == "CTS 1"))
                return fail(std::string("the chip drives CTS ") + (chip.Cts() ? "1" : "0"));
        } else if (line.starts_with("SLEEP ") || line.starts_with("SETTLE ")) {
            const bool sleep = line.starts_with("SLEEP ");
            // The number after the first space must be a whole non-negative decimal. "SLEEP 20"
            // gives 20, while "SLEEP -5" and "SLEEP 20ms" are refused.
            const std::string_view number = line.substr(line.find(' ') + 1);
            int amount = 0;
            const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), amount);
            if (number.empty() || error != std::errc() || last != number.data() + number.size() || amount < 0)
                return fail(sleep ? "not a sleep in milliseconds" : "not a settle time in microseconds");
            if (sleep)
                clock.SleepMs(amount);
            else
                clock.Settle(std::chrono::microseconds(amount));
        } else {
            return fail("not a line operation");
        }
    }
    // Reaching the end without a mismatch is success, returned as a default-constructed
    // ReplayResult.
    return {};
}

}  // namespace trovik
