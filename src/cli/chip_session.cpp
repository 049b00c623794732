/*
 * Provides the pieces the chip commands share. A SIGINT flag is set by a handler while an
 * InterruptGuard lives, and StopCheck joins it with a caller's own test. ProgressLine draws a
 * throttled line with the time left. PortSession optionally records every port operation into a
 * trace. ReadWholeChip ties these together in order: it builds the session and progress, reads
 * under the guard, ends the progress line, then writes the trace.
 */
#include "cli/chip_session.h"

#include <csignal>
#include <cstdio>
#include <ostream>

#include "programmer/programming_run.h"

namespace trovik::cli {
namespace {

// A volatile sig_atomic_t is the type a signal handler may portably write.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

std::string MinutesSeconds(std::chrono::nanoseconds time) {
    // Adding 500 ms before truncating rounds to the nearest second: 89.6 s becomes 90 s, shown as
    // "1:30".
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(time + std::chrono::milliseconds(500)).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

const char* const kPortOptionHelp =
#ifdef _WIN32
    "Serial port: a COM port such as COM3 or COM12 (trovik-cli ports lists them), "
#else
    "Serial port: COM1 to COM8 (/dev/ttyS0 to /dev/ttyS7), a device such as /dev/ttyUSB0, "
#endif
    "or a simulated chip: sim, or sim: with options separated by commas: absent, "
    "fail-at=N, image=FILE, realtime";

InterruptGuard::InterruptGuard() {
    // The flag is cleared so that an interrupt from an earlier run does not stop this one.
    interrupted = 0;
    // The old handler is kept for the destructor. If installing fails, the result is SIG_ERR and
    // nothing is restored.
    previous_ = std::signal(SIGINT, OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
    if (previous_ != SIG_ERR) std::signal(SIGINT, previous_);
}

bool InterruptGuard::Interrupted() { return interrupted != 0; }

std::function<bool()> StopCheck(const std::function<bool()>& extra) {
    // extra is captured by copy; an empty function counts as never asking to stop.
    return [extra] { return InterruptGuard::Interrupted() || (extra && extra()); };
}

std::string ChosenPort(CliContext& context, const std::string& portOption, int comPortIndex) {
    if (!portOption.empty()) return portOption;
    const PortChoice choice = PortNameForIndex(comPortIndex);
    // The empty name is still returned after the error is reported, so callers must check it.
    if (choice.name.empty()) ReportError(context, choice.error);
    return choice.name;
}

void ProgressLine::Show(std::size_t done, std::size_t total, const std::string& detail) {
    if (!context_.errIsTerminal) return;
    const auto now = std::chrono::steady_clock::now();
    // The time of word 1 is the start of the pace measurement.
    if (done == 1) first_ = now;
    // Redraws are held to one per 100 ms. The first showing and the last word always draw.
    if (done != total && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    // "\r" returns to the line start, and "\x1b[K" below clears any tail left by a longer earlier
    // line.
    context_.err << "\rword " << done << " of " << total << detail;
    if (done > 1 && done < total) {
        const auto perWord = (now - first_) / static_cast<long>(done - 1);
        context_.err << ", " << MinutesSeconds(perWord * static_cast<long>(total - done)) << " left";
    }
    context_.err << "\x1b[K" << std::flush;
}

void ProgressLine::End() {
    // The newline is written only if a line was drawn. shown_ is reset, so a second End prints
    // nothing.
    if (shown_) context_.err << '\n' << std::flush;
    shown_ = false;
}

// An override replaces the simulated-or-system ports and sleeper. The tracing wrappers always wrap
// whichever was chosen, but they are handed out only when a trace path is given.
PortSession::PortSession(CliContext& context, const std::string& portName, const std::string& tracePath,
                         const std::string& commandName, PortOverride override)
    : context_(context),
      tracePath_(tracePath),
      simPorts_(systemPorts_, context.files),
      ports_(override.ports ? override.ports : &simPorts_),
      sleeper_(override.sleeper ? override.sleeper : &simPorts_.SleeperFor(portName, systemSleeper_)),
      trace_(traceText_),
      tracingPorts_(*ports_, trace_),
      tracingSleeper_(*sleeper_, trace_) {
    if (!tracePath_.empty()) trace_.Comment("trovik-cli " + commandName + ": every port operation, in order");
}

PortFactory& PortSession::Ports() {
    return tracePath_.empty() ? *ports_ : tracingPorts_;
}

Sleeper& PortSession::Timing() { return tracePath_.empty() ? *sleeper_ : tracingSleeper_; }

bool PortSession::Finish() {
    if (tracePath_.empty()) return true;
    // The trace is written whole, only after the run. A failed write is reported but leaves the
    // read's result as it was.
    if (auto failure = context_.files.ReplaceFile(tracePath_, traceText_.str())) {
        ReportError(context_, "the line trace could not be written to " + tracePath_ + ": " + *failure + ".");
        return false;
    }
    return true;
}

WholeChipRead ReadWholeChip(CliContext& context, const std::string& portName, const std::string& tracePath,
                            const std::string& commandName, PortOverride override,
                            const std::function<bool()>& stopRequested) {
    PortSession session(context, portName, tracePath, commandName, override);
    WordReadProgress progress(context, StopCheck(stopRequested));
    WholeChipRead result;
    {
        InterruptGuard guard;
        result.outcome = ReadChip(portName, session.Ports(), session.Timing(), progress);
    }
    progress.End();
    result.traced = session.Finish();
    return result;
}

}  // namespace trovik::cli
