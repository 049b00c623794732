/*
 * Builds and owns, for one command, the port factory and sleeper it uses and the optional line
 * trace that records every port operation. The constructor takes the test's ports and sleeper when
 * PortOverride gives them; otherwise it takes those the PortEnvironment chooses for the port name.
 * It wraps both in tracing versions that write into an in-memory text, and Ports and Timing hand
 * those out only when a trace path was given. Finish writes that text to the trace file, and the
 * free helpers turn a port's timing into words for messages.
 */
#include "cli/port_session.h"

#include <cstdio>
#include <ostream>

#include "platform/port_adapter.h"
#include "sim/run_estimate.h"

namespace trovik::cli {
namespace {

// Below 0.1 ms the time gets three decimals, so 50 µs gives "0.050 ms"; otherwise it gets two
// significant digits, so 1.5 ms gives "1.5 ms" and 12.3 ms gives "12 ms".
std::string Milliseconds(std::chrono::nanoseconds time) {
    char text[32];
    const double ms = static_cast<double>(time.count()) / 1e6;
    std::snprintf(text, sizeof text, ms < 0.1 ? "%.3f ms" : "%.2g ms", ms);
    return text;
}

}  // namespace

// A port that takes sequences is described by the cost of one USB transfer, and any other port by
// the cost of one line change. A settle time of zero or less reads as no waiting, and the timing's
// source closes the text in brackets.
std::string DescribeTiming(const PortTiming& timing) {
    std::string text = timing.takesSequences
                           ? "each chip operation is one USB transfer of about " + Milliseconds(timing.transfer)
                           : "a line change costs about " + Milliseconds(timing.costs.lineChange) + " there";
    text += timing.settle.count() > 0 ? "; each bit read waits " + DescribeSettle(timing.settle)
                                      : "; bits are read without waiting";
    return text + " (" + timing.source + ")";
}

// Members are built in declaration order. environment_ needs systemPorts_, ports_ and sleeper_ may
// fall back on environment_, and the tracing wrappers need trace_ and both chosen pointers already
// set.
PortSession::PortSession(CliContext& context, const std::string& portName, const PortOptions& options,
                         const std::string& commandName, PortOverride override)
    : context_(context),
      portName_(portName),
      tracePath_(options.tracePath),
      environment_(systemPorts_, context.files),
      ports_(override.ports ? override.ports : &environment_.Ports()),
      sleeper_(override.sleeper ? override.sleeper : &environment_.SleeperFor(portName, systemSleeper_)),
      trace_(traceText_),
      tracingPorts_(*ports_, trace_),
      tracingSleeper_(*sleeper_, trace_) {
    environment_.SetMachineKnowledge(
        {[](const std::string& name) { return IdentifyPortAdapter(name); }, MeasuredTimingsPath()});
    environment_.SetSettleOverride(options.settle);
    // The heading goes into the in-memory text only when a trace will be written; without a path
    // the tracing wrappers are never handed out.
    if (!tracePath_.empty()) trace_.Comment("trovik-cli " + commandName + ": every port operation, in order");
}

// With no trace path the chosen factory is used directly, so port operations pass unrecorded.
PortFactory& PortSession::Ports() { return tracePath_.empty() ? *ports_ : tracingPorts_; }

Sleeper& PortSession::Timing() { return tracePath_.empty() ? *sleeper_ : tracingSleeper_; }

// Writing now, while the trace holds only its heading, shows whether the path can be written
// before any port is opened; Finish later replaces the same file with the full text.
bool PortSession::CheckTrace() { return Finish(); }

bool PortSession::Finish() {
    if (tracePath_.empty()) return true;
    const FileAccess::WriteResult written = context_.files.ReplaceFile(tracePath_, traceText_.str());
    if (written.failure) {
        ReportError(context_, "the line trace could not be written to " + tracePath_ + ": " + *written.failure + ".");
        return false;
    }
    return true;
}

void PortSession::AnnounceLongRun(const RunEstimate& estimate, bool upTo) {
    // A run estimated at exactly kLongRun is not announced; only longer ones are.
    if (estimate.duration <= kLongRun) return;
    ReportError(context_, std::string("this run takes ") + (upTo ? "up to " : "") + "about " +
                              MinutesSeconds(estimate.duration) + " (m:ss) on " + portName_ + ": " +
                              DescribeTiming(estimate.timing) + ".");
}

std::string PortSession::SettleHint() {
    // Ports with direct status reads get no hint. For the others, the hint gives the settle time
    // this run used, as TimingFor reports it, and the probe command that measures the right one.
    if (StatusReadsOf(environment_.AdapterOf(portName_)) == StatusReads::Direct) return {};
    return "on a USB serial adapter, bits read too soon after the clock edge come out wrong; this run waited " +
           DescribeSettle(environment_.TimingFor(portName_).settle) + ". 'trovik-cli probe --port " + portName_ +
           "' measures the settle time the adapter needs.";
}

}  // namespace trovik::cli
