/*
 * Holds one job's ports and sleeper and can trace every port operation to a file; it also puts
 * timing into words for the user. PortSession takes a test's ports and sleeper over the
 * environment's and sets the request's settle override for as long as it lives. It hands out
 * tracing wrappers only when a trace path is set. PacedObserver turns word counts into
 * JobProgress, with a time left that never falls below what the estimate still predicts.
 */
#include "actions/port_session.h"

#include <cstdio>

#include "files/saved_file.h"
#include "platform/port_adapter.h"

namespace trovik {
namespace {

std::string Milliseconds(std::chrono::nanoseconds time) {
    char text[32];
    const double ms = static_cast<double>(time.count()) / 1e6;
    // Under 0.1 ms, three decimals (0.05 gives "0.050 ms"); otherwise two significant digits
    // (1.234 gives "1.2 ms").
    std::snprintf(text, sizeof text, ms < 0.1 ? "%.3f ms" : "%.2g ms", ms);
    return text;
}

}  // namespace

std::string DescribeTiming(const PortTiming& timing) {
    std::string text = timing.takesSequences
                           ? "each chip operation is one USB transfer of about " + Milliseconds(timing.transfer)
                           : "a line change costs about " + Milliseconds(timing.costs.lineChange) + " there";
    text += timing.settle.count() > 0 ? "; each bit read waits " + DescribeSettle(timing.settle)
                                      : "; bits are read without waiting";
    return text + " (" + timing.source + ")";
}

std::string LongRunSentence(const RunEstimate& estimate, const std::string& portName, bool upTo) {
    // A run of at most kLongRun, 60 seconds, gets an empty sentence.
    if (estimate.duration <= kLongRun) return {};
    return std::string("this run takes ") + (upTo ? "up to " : "") + "about " + MinutesSeconds(estimate.duration) +
           " (m:ss) on " + portName + ": " + DescribeTiming(estimate.timing) + ".";
}

PortSession::PortSession(JobPlace& place, const PortRequest& request)
    : place_(place),
      request_(request),
      ports_(place.instead.ports ? place.instead.ports : &place.ports.Ports()),
      sleeper_(place.instead.sleeper ? place.instead.sleeper : &place.ports.SleeperFor(request.name, systemSleeper_)),
      trace_(traceText_),
      tracingPorts_(*ports_, trace_),
      tracingSleeper_(*sleeper_, trace_) {
    // The override sits on the shared environment, so every TimingFor during the session, the
    // Router's open included, uses it. The destructor sets it back to none.
    place_.ports.SetSettleOverride(request.settle);
    if (!request_.tracePath.empty()) trace_.Comment(request_.traceTitle + ": every port operation, in order");
}

PortSession::~PortSession() { place_.ports.SetSettleOverride(std::nullopt); }

PortFactory& PortSession::Ports() { return request_.tracePath.empty() ? *ports_ : tracingPorts_; }

Sleeper& PortSession::Timing() { return request_.tracePath.empty() ? *sleeper_ : tracingSleeper_; }

// Writes the whole trace so far and replaces the file each time, so it can be called during a run
// and again at the end.
std::optional<std::string> PortSession::CheckTrace() { return WriteTrace(); }

std::optional<std::string> PortSession::WriteTrace() {
    if (request_.tracePath.empty()) return std::nullopt;
    const FileAccess::WriteResult written = place_.files.ReplaceFile(request_.tracePath, traceText_.str());
    if (!written.failure) return std::nullopt;
    return "the line trace could not be written to " + request_.tracePath + ": " + *written.failure + ".";
}

RunEstimate PortSession::EstimateProgramming(const ChipWords& words, bool readFirst) const {
    return place_.ports.EstimateProgramming(request_.name, words, readFirst);
}

RunEstimate PortSession::EstimateReading() const { return place_.ports.EstimateReading(request_.name); }

// A port with direct status reads gets no hint; otherwise the hint gives the settle this run
// waited and points to probe.
std::string PortSession::SettleHint() const {
    if (StatusReadsOf(place_.ports.AdapterOf(request_.name)) == StatusReads::Direct) return {};
    return "on a USB serial adapter, bits read too soon after the clock edge come out wrong; this run waited " +
           DescribeSettle(place_.ports.TimingFor(request_.name).settle) + ". 'trovik-cli probe --port " +
           request_.name + "' measures the settle time the adapter needs.";
}

// Accepts milliseconds as up to seven digits with an optional dot and one to three decimals, and
// nothing else: "1.5" gives 1500 µs and "0.25" gives 250 µs. A bare dot, a sign, a space, a fourth
// decimal or a value over kMaxSettle gives none.
std::optional<std::chrono::microseconds> ParseSettleMs(const std::string& text) {
    long whole = 0;
    long fraction = 0;
    std::size_t at = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 7; ++at, ++digits)
        whole = whole * 10 + (text[at] - '0');
    if (digits == 0) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t places = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && places < 3; ++at, ++places)
            fraction = fraction * 10 + (text[at] - '0');
        if (places == 0) return std::nullopt;
        // Pads to three places so the fraction counts microseconds: ".5" becomes 500.
        for (; places < 3; ++places) fraction *= 10;
    }
    const long us = whole * 1000 + fraction;
    if (at != text.size() || us > kMaxSettle.count()) return std::nullopt;
    return std::chrono::microseconds(us);
}

// Completed leaves outcome and problem untouched.
bool EndedEarly(const SessionResult& session, JobOutcome& outcome, std::string& problem) {
    switch (session.end) {
        case SessionEnd::Completed: return false;
        case SessionEnd::PortError: outcome = JobOutcome::PortProblem; break;
        case SessionEnd::Interrupted: outcome = JobOutcome::Stopped; break;
    }
    problem = session.message;
    return true;
}

PacedObserver::PacedObserver(JobObserver& observer, const Sleeper& clock, std::chrono::nanoseconds estimate,
                             bool readingFirst)
    : observer_(observer),
      clock_(clock),
      estimate_(estimate),
      start_(clock.Now()),
      readingFirst_(readingFirst),
      passes_(readingFirst ? 2 : 1) {}

void PacedObserver::OnProgress(std::size_t done, std::size_t written) {
    const std::chrono::nanoseconds now = clock_.Now();
    // Steps run on across passes: word 10 of the writing pass is step kProgramWordCount + 10.
    const std::size_t step = passesDone_ * kProgramWordCount + done;
    const std::size_t steps = passes_ * kProgramWordCount;
    // The measured pace starts at step 0 or 1, so time spent before the first word counts only
    // against the estimate.
    if (step <= 1) first_ = now;
    std::optional<std::chrono::nanoseconds> left = TimeLeft(now - first_, step, steps);
    const std::chrono::nanoseconds estimateLeft = estimate_ - (now - start_);
    // Until the last step, the larger of the measured time left and the estimate's remainder is
    // shown: measured 20 s but 30 s left by the estimate shows 30 s.
    if (step < steps && estimateLeft > std::chrono::nanoseconds(0) && (!left || *left < estimateLeft))
        left = estimateLeft;
    // done is per pass, not per step, so the count starts again when writing begins.
    observer_.OnProgress({done, kProgramWordCount, written, left, readingFirst_});
}

void PacedObserver::OnWriting() {
    // A second call, or a call on a run without a reading pass, changes nothing.
    if (!readingFirst_) return;
    readingFirst_ = false;
    passesDone_ = 1;
}

}  // namespace trovik
