/*
 * Wraps a port, a port factory and a sleeper so that each operation is written to a LineTrace as
 * it passes through to the wrapped object, whose results are returned unchanged.
 * TracingPortFactory::Open records OPEN and SETTINGS and returns the opened port inside a
 * TracingPort, so later line changes, reads, breaks and sequences are recorded too, and destroying
 * that port writes CLOSE. A failure becomes a '#' comment carrying the inner port's LastError. A
 * sequence is recorded only after it has run, because only then are its CTS levels known.
 */
#include "programmer/line_trace.h"

namespace trovik {

// The inner port is destroyed first, so CLOSE is written only after its own teardown has finished.
TracingPort::~TracingPort() {
    inner_.reset();
    trace_.Record("CLOSE");
}

// Passes `ok` through so that callers can wrap the inner call. The failure comment lands under the
// operation line already written, e.g. "SETDTR" then "# failed: ...".
bool TracingPort::Noted(bool ok) {
    if (!ok) trace_.Comment("failed: " + inner_->LastError());
    return ok;
}

bool TracingPort::SetLine(ModemLine line, bool raised) {
    // Rows are the line (DTR 0, anything else RTS 1) and columns the level: RTS raised picks
    // kNames[1][1], "SETRTS".
    static constexpr std::string_view kNames[2][2] = {{"CLRDTR", "SETDTR"}, {"CLRRTS", "SETRTS"}};
    trace_.Record(kNames[line == ModemLine::Dtr ? 0 : 1][raised ? 1 : 0]);
    return Noted(inner_->SetLine(line, raised));
}

bool TracingPort::ReadCts(bool& raised) {
    // The read comes before the record, because the trace line carries the level it returned.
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

bool TracingPort::RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) {
    // `levels` may already hold earlier reads, so this sequence's k-th ReadCts step is matched
    // with levels[first + k]. With 3 levels already there and two reads, the reads print levels[3]
    // and levels[4].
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
                // A read with no level appended prints as CTS 0 rather than indexing past the end.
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

}  // namespace trovik
