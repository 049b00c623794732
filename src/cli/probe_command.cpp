#include "cli/probe_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/probe_job.h"
#include "cli/command_place.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {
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
    CommandPlace place(context, instead_);
    TerminalProgress stop(context, StopCheck(stopRequested_), false);
    ProbeReport report;
    {
        InterruptGuard guard;
        report = ProbeThePort(place.Place(), ports_.Request("probe"), stop);
    }
    for (const std::string& note : report.portNotes) ReportError(context, "note: " + note);
    for (const std::string& line : report.findings) context.out << line << "\n";
    if (!report.problem.empty()) ReportError(context, report.problem);
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
