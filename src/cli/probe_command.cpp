/*
 * Registers and runs the probe subcommand, which checks a port's lines and whether a chip answers
 * behind it. Run hands the port request to ProbeThePort while an interrupt guard is alive and a
 * stoppable progress observer is attached. It then prints the job's findings on standard output
 * and its notes and problems on the error stream. The report's outcome alone decides the exit
 * code.
 */
#include "cli/probe_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/probe_job.h"
#include "cli/command_place.h"
#include "cli/help_format.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {
CLI::App* ProbeCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "probe", "Check the port, whether a chip answers, and the settle time");
    // A port must be named, and --settle is not offered because the probe measures the settle time
    // itself.
    ports_.AddTo(*command, PortOptions::PortNeeded::Required, PortOptions::Settle::NotOffered);
    command->footer(
        "Checks that DTR and RTS can be set and CTS read, enters program mode, reads word 0 and the device ID "
        "(0x2006) slowly, then again and again with settle times growing from 0 until the reads agree with "
        "the slow ones, and leaves program mode; nothing is ever programmed. Then says what answered, how "
        "long the port's operations take, the settle time it recommends, and how long a full programming run "
        "would take on it. For a USB adapter the settle time and the operations' costs are kept in the "
        "user's configuration folder (~/.config/trovik/adapters.txt), and program, read, verify and the "
        "window use them on that adapter from then on.\n\n" +
        ExitCodesText({{"0", "a chip answers"},
                       {"2", "bad usage"},
                       {"3", "the port cannot be opened, a line fails, or the trace cannot be written"},
                       {"4", "no chip answers (every bit 0, or 1 throughout)"}}));
    return command;
}

// No Check call is made, since without --settle the options hold nothing to parse.
int ProbeCommand::Run(CliContext& context) {
    CommandPlace place(context, instead_);
    // The progress counts no programmed words, since the probe writes nothing.
    TerminalProgress stop(context, StopCheck(stopRequested_), false);
    ProbeReport report;
    {
        InterruptGuard guard;
        report = ProbeThePort(place.Place(), ports_.Request("probe"), stop);
    }
    // Port notes come first, then the findings, then any problem and trace problem; none of these
    // prints change the exit code.
    for (const std::string& note : report.portNotes) ReportError(context, "note: " + note);
    for (const std::string& line : report.findings) context.out << line << "\n";
    if (!report.problem.empty()) ReportError(context, report.problem);
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
