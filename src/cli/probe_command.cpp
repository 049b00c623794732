#include "cli/probe_command.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"
#include "programmer/chip_probe.h"
#include "programmer/programming_run.h"
#include "sim/run_estimate.h"
#include "text/hex_text.h"

namespace trovik::cli {
namespace {

std::string Micros(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::string Millis(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(time.count()) / 1e6);
    return text;
}

// "2" or "1.5": a settle time as --settle takes it.
std::string SettleOption(std::chrono::microseconds settle) {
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
    ChipWords words;
    for (std::size_t n = 0; n < words.program.size(); ++n)
        words.program[n] = static_cast<std::uint16_t>((n * 0x9E37u + 0x1234u) & kWordMask);
    return words;
}

std::chrono::microseconds Us(std::chrono::nanoseconds time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time + std::chrono::nanoseconds(500));
}

}  // namespace

CLI::App* ProbeCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "probe", "Check the port and the adapter, see whether a chip answers, time the port and find its settle time");
    ports_.AddTo(*command, PortOptions::PortNeeded::Required, PortOptions::Settle::NotOffered);
    command->footer(
        "Checks that DTR and RTS can be set and CTS read, enters program mode, reads word\n"
        "0 and the device ID (0x2006) slowly, then again and again with settle times\n"
        "growing from 0 until the reads agree with the slow ones, and leaves program\n"
        "mode; nothing is ever programmed. Then says what answered, how long the port's\n"
        "operations take, the settle time it recommends, and how long a full\n"
        "programming run would take on it. For a USB adapter the settle time and the\n"
        "operations' costs are kept in the user's configuration folder\n"
        "(~/.config/trovik/adapters.txt), and program, read, verify and the window use\n"
        "them on that adapter from then on.\n"
        "Exit codes: 0 a chip answers; 2 bad usage; 3 the port cannot be opened, a line\n"
        "fails or the trace cannot be written; 4 no chip answers (every bit 0, or 1\n"
        "throughout); 130 interrupted.");
    return command;
}

int ProbeCommand::Run(CliContext& context) {
    const std::string& port = ports_.port;
    PortSession session(context, port, ports_, "probe", override_);
    PortEnvironment& environment = session.Environment();
    if (!session.CheckTrace()) return kExitFile;
    TerminalProgress stop(context, StopCheck(stopRequested_), false);
    ProbeOutcome outcome;
    {
        InterruptGuard guard;
        outcome = ProbeChip(port, session.Ports(), session.Timing(), stop);
    }
    const bool traced = session.Finish();

    if (!outcome.portSettings.empty()) context.out << "Port " << port << ": " << outcome.portSettings << "\n";
    switch (outcome.end) {
        case SessionEnd::PortError: ReportError(context, outcome.message); return kExitFile;
        case SessionEnd::Interrupted: ReportError(context, outcome.message); return InterruptGuard::ExitCode();
        case SessionEnd::Completed: break;
    }
    context.out << "DTR and RTS can be raised and lowered, CTS read, and the break switched on and off.\n";
    int code = kExitOk;
    if (outcome.presence == ChipPresence::Answers) {
        context.out << "A chip answers: device ID " << HexWord(outcome.deviceId) << " (device "
                    << HexWord(static_cast<unsigned>(outcome.deviceId >> 5)) << ", revision "
                    << (outcome.deviceId & 0x1F) << "); word 0 reads " << HexWord(outcome.word0) << ".\n";
    } else {
        context.out << NoChipMessage(outcome.presence, port) << "\n";
        code = kExitVerify;
    }
    const PortTimings& t = outcome.timings;
    const SimPortNameResult sim = ParseSimPortName(environment.Target(port));
    if (sim.options && !sim.options->realtime)
        context.out << "The simulated port runs on a virtual clock: its operations take no real time, and the "
                       "estimate counts each sleep at its nominal length.\n";
    context.out << "Timings: a line change " << Micros(t.lineChange) << ", a CTS read " << Micros(t.ctsRead)
                << ", a short pause " << Micros(t.shortDelay) << ", a 1 ms sleep " << Millis(t.sleepOneMs) << ".\n";

    // The settle time: what the reads showed, and what runs will use.
    PortTiming timing = environment.TimingFor(port);
    const SettleSearch& settle = outcome.settle;
    if (settle.ran) {
        const std::string slow = DescribeSettle(kSettleLadder.back());
        if (settle.unsteady) {
            context.out << "Even reads " << slow << " after each clock edge gave different words: no settle time "
                        << "makes this port reliable. Check the adapter's wiring and power.\n";
        } else if (!settle.recommended) {
            context.out << "Reads did not agree with reads " << slow << " after each clock edge at any shorter "
                        << "settle time: use --settle " << SettleOption(kSettleLadder.back()) << ".\n";
        } else if (settle.recommended->count() == 0) {
            context.out << "Reads agree with slow, safe reads without waiting after the clock edge: this port's "
                           "status reads are fresh, and runs need no settle time.\n";
        } else {
            context.out << "Reads agree with slow, safe reads from " << DescribeSettle(*settle.shortestAgreeing)
                        << " after each clock edge on; runs on this port should wait "
                        << DescribeSettle(*settle.recommended) << " (--settle " << SettleOption(*settle.recommended)
                        << ").\n";
        }
        if (settle.recommended) {
            const MeasuredTiming measured{*settle.recommended, Us(t.lineChange), Us(t.ctsRead)};
            const PortAdapter adapter = environment.AdapterOf(port);
            // Kept for a USB serial adapter; for any other port said only
            // when runs would wait otherwise than measured.
            if (adapter.kind == PortAdapter::Kind::Usb || timing.settle != measured.settle) {
                std::error_code ignored;
                if (!environment.TimingsFile().empty())
                    std::filesystem::create_directories(std::filesystem::path(environment.TimingsFile()).parent_path(),
                                                        ignored);
                const std::string problem = environment.Remember(port, measured);
                if (problem.empty())
                    context.out << "Kept for this adapter (" << adapter.id << ") in " << environment.TimingsFile()
                                << ": program, read, verify and the window use it from now on.\n";
                else
                    context.out << "Not kept: " << problem << ". Runs would wait " << DescribeSettle(timing.settle)
                                << " on this port (" << timing.source << "); give --settle "
                                << SettleOption(measured.settle) << " to program, read and verify.\n";
            }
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
    const auto every = EstimateRunDuration(CountProgrammingRun(words, true, false, timing), timing);
    const auto none = EstimateRunDuration(CountProgrammingRun(words, true, true, timing), timing);
    context.out << "A full programming run on this port takes about " << MinutesSeconds(every)
                << " (m:ss) when every word is programmed, about " << MinutesSeconds(none)
                << " when the chip already holds the image"
                << (timing.settle.count() > 0 ? ", waiting " + DescribeSettle(timing.settle) + " before each bit read"
                                              : std::string())
                << ".\n";
    if (!traced && code == kExitOk) code = kExitFile;
    return code;
}

}  // namespace trovik::cli
