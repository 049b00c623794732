/*
 * Replays a text trace, one operation per line, into a SimulatedChip on a fresh VirtualClock. It
 * stops at the first line it cannot parse or whose CTS level the chip contradicts. Line changes
 * reach the chip stamped with the clock's time, while DELAY, SLEEP and SETTLE only move the clock
 * on.
 */
#include "sim/trace_replay.h"

#include <charconv>

#include "sim/virtual_clock.h"

namespace trovik {

ReplayResult ReplayLineTrace(std::string_view trace, SimulatedChip& chip) {
    VirtualClock clock;
    std::size_t lineNumber = 0;
    while (!trace.empty()) {
        const std::size_t end = trace.find('\n');
        const std::string_view line = trace.substr(0, end);
        // The last line needs no newline, and a trailing newline ends the loop without an extra
        // empty line.
        trace.remove_prefix(end == std::string_view::npos ? trace.size() : end + 1);
        ++lineNumber;
        auto fail = [&](const std::string& why) {
            return ReplayResult{false, "line " + std::to_string(lineNumber) + " (" + std::string(line) + "): " + why};
        };
        // Comments, blank lines and the open, settings and close records change no line, so they
        // are skipped.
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
            if (chip.Cts() != (line == "CTS 1"))
                return fail(std::string("the chip drives CTS ") + (chip.Cts() ? "1" : "0"));
        } else if (line.starts_with("SLEEP ") || line.starts_with("SETTLE ")) {
            const bool sleep = line.starts_with("SLEEP ");
            // find(' ') always succeeds here, since both prefixes end in a space.
            const std::string_view number = line.substr(line.find(' ') + 1);
            int amount = 0;
            const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), amount);
            // The whole rest must be a non-negative decimal: "SLEEP 12x" stops at 'x' and is
            // refused, as is "SLEEP " with no number.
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
    return {};
}

}  // namespace trovik
