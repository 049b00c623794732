#include "cli/probe_command.h"

#include <cstdio>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"
#include "programmer/chip_probe.h"
#include "programmer/programming_run.h"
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

class Silent : public ProgrammingObserver {
public:
    void OnProgress(std::size_t, std::size_t) override {}
    void OnVerifyFailed(const ProgrammingOutcome&) override {}
};

// What a whole programming run does on the port: the real run, on a
// simulated chip, counted. First on a blank chip (every word programmed),
// then again on the same chip, which then holds the image (none).
std::array<OperationCounts, 2> CountProgrammingRuns(FileAccess& files) {
    ChipWords words;
    for (std::size_t n = 0; n < words.program.size(); ++n)
        words.program[n] = static_cast<std::uint16_t>((n * 0x9E37u + 0x1234u) & kWordMask);
    SimPortFactory sim(files);
    Silent observer;
    std::array<OperationCounts, 2> counts{};
    for (auto& c : counts) {
        CountingPortFactory ports(sim, c);
        CountingSleeper sleeper(sim.Clock(), c);
        RunProgramming(words, "sim", ports, sleeper, observer);
    }
    return counts;
}

}  // namespace

CLI::App* ProbeCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "probe", "Check the port and the adapter, see whether a chip answers, and time the port");
    ports_.AddTo(*command, PortOptions::PortNeeded::Required);
    command->footer(
        "Checks that DTR and RTS can be set and CTS read, enters program mode, reads word\n"
        "0 and the device ID (0x2006) and leaves program mode; nothing is ever\n"
        "programmed. Then says what answered, how long the port's operations take and\n"
        "how long a full programming run would take on it.\n"
        "Exit codes: 0 a chip answers; 2 bad usage; 3 the port cannot be opened or a\n"
        "line fails; 4 no chip answers (every bit 0, or 1 throughout); 130 interrupted.");
    return command;
}

int ProbeCommand::Run(CliContext& context) {
    const std::string& port = ports_.port;
    PortSession session(context, port, ports_.tracePath, "probe", override_);
    TerminalProgress stop(context, StopCheck(stopRequested_), false);
    ProbeOutcome outcome;
    {
        InterruptGuard guard;
        outcome = ProbeChip(port, session.Ports(), session.Timing(), stop);
    }
    session.Finish();

    if (!outcome.portSettings.empty()) context.out << "Port " << port << ": " << outcome.portSettings << "\n";
    switch (outcome.end) {
        case SessionEnd::PortError: ReportError(context, outcome.message); return kExitFile;
        case SessionEnd::Interrupted: ReportError(context, outcome.message); return kExitInterrupted;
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
    const SimPortNameResult sim = ParseSimPortName(port);
    if (sim.options && !sim.options->realtime)
        context.out << "The simulated port runs on a virtual clock: its operations take no real time, and the "
                       "estimate counts each sleep at its nominal length.\n";
    context.out << "Timings: a line change " << Micros(t.lineChange) << ", a CTS read " << Micros(t.ctsRead)
                << ", a short pause " << Micros(t.shortDelay) << ", a 1 ms sleep " << Millis(t.sleepOneMs) << ".\n";
    const auto counts = CountProgrammingRuns(context.files);
    context.out << "A full programming run on this port takes about " << MinutesSeconds(EstimateDuration(counts[0], t))
                << " (m:ss) when every word is programmed, about " << MinutesSeconds(EstimateDuration(counts[1], t))
                << " when the chip already holds the image.\n";
    return code;
}

}  // namespace trovik::cli
