/*
 * Registers and runs the read subcommand, which reads the chip into an image file through a
 * ReadJob. Run checks the port options, builds the job with the output path, and announces port
 * notes and a long run before running the job beside a progress line. Afterwards it reports one of
 * three endings: no image, an image that is doubtful or could not be saved, or a saved image with
 * its summary. In every case the job's outcome gives the exit code.
 */
#include "cli/read_command.h"

#include <cstdio>
#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/port_session.h"
#include "actions/read_job.h"
#include "cli/command_place.h"
#include "cli/help_format.h"
#include "cli/interrupt_guard.h"
#include "cli/output_files.h"
#include "cli/progress_line.h"
#include "files/saved_file.h"

namespace trovik::cli {
CLI::App* ReadCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "read", "Read what the chip holds into an image file, writing nothing");
    ports_.AddTo(*command, PortOptions::PortNeeded::Required);
    // The path is set before the option is added, so it stays READ.HEX unless the option replaces
    // it.
    outputPath_ = kReadFileName;
    AddOutputOption(*command, outputPath_, "the image");
    command->add_flag("--any-chip", anyChip_,
                      "Take the read as good whatever device ID the chip answers with (a PIC16F84 answers 0x3fff)");
    command->footer(
        "Reads program words 0 to 1023, the device ID and the configuration word, and writes an Intel HEX "
        "image in the template's geometry: a backup, something to decode, or a template. An earlier file of "
        "that name is replaced only once the whole chip has been read and a chip answered.\n"
        "A chip whose device ID is not a PIC16F84A's (0x0560 to 0x057f) gives a doubtful read: the image is "
        "kept as READ-DOUBTFUL.HEX for a look, never as a backup.\n\n" +
        ExitCodesText({{"0", "read"},
                       {"2", "bad usage"},
                       {"3", "a port, image or trace problem"},
                       {"4", "no chip answered (every bit read 0, or 1 throughout), or not a PIC16F84A"}}));
    return command;
}

int ReadCommand::Run(CliContext& context) {
    // A --settle that is not a time stops the command before any port is touched.
    if (!ports_.Check(context)) return kExitUsage;
    CommandPlace place(context, instead_);
    ReadJob job(place.Place(), {ports_.Request("read"), outputPath_, ".", anyChip_});
    for (const std::string& note : job.Report().portNotes) ReportError(context, "note: " + note);
    if (const std::string longRun = LongRunSentence(job.Estimate(), ports_.port, false); !longRun.empty())
        ReportError(context, longRun);
    RunBesideProgress(context, stopRequested_, false, [&](JobObserver& observer) { job.Run(observer); });

    const ReadReport& report = job.Report();
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    // With no image at all, nothing was written, and the message says so.
    if (!report.image) {
        ReportError(context, report.problem + " Nothing was saved.");
        return ExitCodeFor(report.outcome);
    }
    // A doubtful read, or an image that could not be saved: the message
    // says where it went, if anywhere.
    if (report.doubtful || report.written.failure) {
        ReportError(context, report.problem);
        return ExitCodeFor(report.outcome);
    }
    // With the image on standard output, the summary goes with the messages.
    const bool toStandardOutput = IsStandardOutput(outputPath_);
    (toStandardOutput ? context.err : context.out)
        << report.summary << "; image "
        << (toStandardOutput ? "written to standard output" : "saved as " + outputPath_) << "."
        << WriteNote(report.written) << '\n';
    // A blank chip still counts as read and only adds a note.
    if (report.blank) ReportError(context, std::string("note: ") + kBlankChip);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
