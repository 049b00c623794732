/*
 * Probes a port for `trovik-cli probe` and programs nothing: one ProbeChip call over a PortSession
 * does the work, and the rest turns its ProbeOutcome into the report's findings, one sentence
 * each. The trace is checked before the port is opened and written after the probe, however it
 * ended. The settle time the reads agreed at is kept in the environment's timings file for a USB
 * adapter, or when it differs from what runs would use. It then feeds an estimate of a full
 * programming run under the timing just measured.
 */
#include "actions/probe_job.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "actions/port_session.h"
#include "programmer/chip_probe.h"
#include "programmer/programming_run.h"
#include "sim/sim_ports.h"
#include "text/hex_text.h"

namespace trovik {
namespace {

// Nanoseconds as microseconds with one decimal: 1234 ns gives "1.2 us".
std::string Micros(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// Nanoseconds as milliseconds with two decimals: 1,050,000 ns gives "1.05 ms".
std::string Millis(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(time.count()) / 1e6);
    return text;
}

// "2" or "1.5": a settle time as --settle takes it.
std::string SettleOption(std::chrono::microseconds settle) {
    // Whole milliseconds first, then any remainder as three digits with trailing zeros cut: 1500
    // us gives "1" and ".500", so "1.5"; 2000 us stays "2"; 1050 us gives "1.05". The remainder is
    // nonzero, so the cutting always stops before the dot.
    std::string text = std::to_string(settle.count() / 1000);
    if (const long rest = static_cast<long>(settle.count() % 1000); rest != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03ld", rest);
        text += digits;
        while (text.back() == '0') text.pop_back();
    }
    return text;
}

// Words every one of which a blank chip must be programmed with.
ChipWords SomeImage() {
    // Each word comes from its index alone, masked with kWordMask, so every call gives the same
    // image and the estimate below does not depend on any user's image.
    ChipWords words;
    for (std::size_t n = 0; n < words.program.size(); ++n)
        words.program[n] = static_cast<std::uint16_t>((n * 0x9E37u + 0x1234u) & kWordMask);
    return words;
}

std::chrono::microseconds Us(std::chrono::nanoseconds time) {
    // Rounds to the nearest microsecond where duration_cast alone would truncate: 1499 ns plus 500
    // is 1999 ns, so 1 us; 1500 ns becomes 2 us.
    return std::chrono::duration_cast<std::chrono::microseconds>(time + std::chrono::nanoseconds(500));
}

}  // namespace

ProbeReport ProbeThePort(JobPlace& place, const PortRequest& request, JobObserver& observer) {
    ProbeReport report;
    const std::string& port = request.name;
    PortSession session(place, request);
    PortEnvironment& environment = session.Environment();
    report.portNotes = session.TimingNotes();
    if (auto problem = session.CheckTrace()) {
        report.outcome = JobOutcome::FileProblem;
        report.problem = *problem;
        return report;
    }
    // A zero estimate: the time left comes from the pace alone, with no estimate to hold it up.
    PacedObserver paced(observer, session.Timing(), {});
    ProbeOutcome outcome;
    // A port that throws ends as a PortError with its own message, so the trace below is still
    // written and the report still filled.
    try {
        outcome = ProbeChip(port, session.Ports(), session.Timing(), paced);
    } catch (const std::exception& e) {
        outcome = {};
        outcome.end = SessionEnd::PortError;
        outcome.message = std::string("The probe stopped: ") + e.what() +
                          ". The chip was taken out of program mode and the port closed.";
    }
    report.traceProblem = session.WriteTrace();
    std::vector<std::string>& said = report.findings;

    if (!outcome.portSettings.empty()) said.push_back("Port " + port + ": " + outcome.portSettings);
    // A probe that was stopped or failed returns here with at most the port's settings said, and
    // no line, chip or timing findings.
    if (EndedEarly(outcome, report.outcome, report.problem)) return report;
    said.push_back("DTR and RTS can be raised and lowered, CTS read, and the break switched on and off.");
    // A chip that does not answer makes the job a ChipProblem, yet the timings, settle time and
    // estimate below are still reported.
    if (outcome.presence == ChipPresence::Answers) {
        // The device ID splits at bit 5: 0x0560 gives 0x2B as the device and 0 as the revision.
        said.push_back("A chip answers: device ID " + HexWord(outcome.deviceId) + " (device " +
                       HexWord(static_cast<unsigned>(outcome.deviceId >> 5)) + ", revision " +
                       std::to_string(outcome.deviceId & 0x1F) + "); word 0 reads " + HexWord(outcome.word0) + ".");
    } else {
        said.push_back(NoChipMessage(outcome.presence, port));
        report.outcome = JobOutcome::ChipProblem;
    }
    const PortTimings& t = outcome.timings;
    // Only a simulated port on its virtual clock gets this note; sim:realtime and a machine's
    // ports take real time.
    const SimPortNameResult sim = ParseSimPortName(environment.Target(port));
    if (sim.options && !sim.options->realtime)
        said.push_back("The simulated port runs on a virtual clock: its operations take no real time, and the "
                       "estimate counts each sleep at its nominal length.");
    said.push_back("Timings: a line change " + Micros(t.lineChange) + ", a CTS read " + Micros(t.ctsRead) +
                   ", a short pause " + Micros(t.shortDelay) + ", a 1 ms sleep " + Millis(t.sleepOneMs) + ".");

    // The settle time: what the reads showed, and what runs will use.
    PortTiming timing = environment.TimingFor(port);
    const SettleSearch& settle = outcome.settle;
    if (settle.ran) {
        const std::string slow = DescribeSettle(kSettleLadder.back());
        // Four cases: reads that disagree even at the ladder's slowest step; no shorter step
        // agreeing, so the slowest is advised; agreement with no wait at all; or agreement from
        // some step on, with a recommendation that may differ from that shortest agreeing step.
        if (settle.unsteady) {
            said.push_back("Even reads " + slow + " after each clock edge gave different words: no settle time " +
                           "makes this port reliable. Check the adapter's wiring and power.");
        } else if (!settle.recommended) {
            said.push_back("Reads did not agree with reads " + slow + " after each clock edge at any shorter " +
                           "settle time: use --settle " + SettleOption(kSettleLadder.back()) + ".");
        } else if (settle.recommended->count() == 0) {
            said.push_back("Reads agree with slow, safe reads without waiting after the clock edge: this port's "
                           "status reads are fresh, and runs need no settle time.");
        } else {
            said.push_back("Reads agree with slow, safe reads from " + DescribeSettle(*settle.shortestAgreeing) +
                           " after each clock edge on; runs on this port should wait " +
                           DescribeSettle(*settle.recommended) + " (--settle " + SettleOption(*settle.recommended) +
                           ").");
        }
        if (settle.recommended) {
            const MeasuredTiming measured{*settle.recommended, Us(t.lineChange), Us(t.ctsRead)};
            const PortAdapter adapter = environment.AdapterOf(port);
            // Kept for a USB serial adapter; for any other port said only
            // when runs would wait otherwise than measured.
            if (adapter.kind == PortAdapter::Kind::Usb || timing.settle != measured.settle) {
                // The folder of the timings file is made first, its error ignored; what Remember
                // returns alone decides which sentence is said.
                std::error_code ignored;
                if (!environment.TimingsFile().empty())
                    std::filesystem::create_directories(std::filesystem::path(environment.TimingsFile()).parent_path(),
                                                        ignored);
                const std::string problem = environment.Remember(port, measured);
                if (problem.empty())
                    said.push_back("Kept for this adapter (" + adapter.id + ") in " + environment.TimingsFile() +
                                   ": program, read, verify and the window use it from now on.");
                else
                    said.push_back("Not kept: " + problem + ". Runs would wait " + DescribeSettle(timing.settle) +
                                   " on this port (" + timing.source + "); give --settle " +
                                   SettleOption(measured.settle) + " to program, read and verify.");
            }
            // Set even when the timing was not kept, so the estimate below uses the measured
            // settle time rather than the one runs would use now.
            timing.settle = measured.settle;
        }
    }
    // A port that takes whole sequences pays for its transfers, one of
    // which each timed operation was.
    if (timing.takesSequences)
        timing.transfer = t.lineChange;
    else
        timing.costs = t;
    const ChipWords words = SomeImage();
    // The two counts differ only in their third argument; the sentence below reports the first as
    // every word programmed and the second as the chip already holding the image.
    const auto every = EstimateRunDuration(CountProgrammingRun(words, true, false, timing), timing);
    const auto none = EstimateRunDuration(CountProgrammingRun(words, true, true, timing), timing);
    said.push_back("A full programming run on this port takes about " + MinutesSeconds(every) +
                   " (m:ss) when every word is programmed, about " + MinutesSeconds(none) +
                   " when the chip already holds the image" +
                   (timing.settle.count() > 0 ? ", waiting " + DescribeSettle(timing.settle) + " before each bit read"
                                              : std::string()) +
                   ".");
    // A trace that could not be written turns only a clean probe into a FileProblem; a ChipProblem
    // or an early end keeps its own outcome.
    if (report.traceProblem && report.outcome == JobOutcome::Done) report.outcome = JobOutcome::FileProblem;
    return report;
}

}  // namespace trovik
