/*
 * Registers and runs the program subcommand, which writes an image into the chip through a
 * ProgramJob. Run first settles every option that can be wrong without touching the port: the
 * settle time, the image choice, the backup options and the configuration word, each failure
 * giving exit 2. The job's own Check may still refuse before the run. The run goes beside a
 * progress line, and afterwards the report decides what goes to standard output and what to the
 * error stream; its outcome gives the exit code.
 */
#include "cli/program_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/port_session.h"
#include "actions/program_job.h"
#include "cli/command_place.h"
#include "cli/help_format.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {

CLI::App* ProgramCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "program", "Program the patched template into the chip and verify it");
    source_.AddTo(*command,
                  "Program this image as it is instead (a backup, a read-back or an earlier OUTPUT.HEX), "
                  "with its own configuration word; one that has none leaves the chip's as it is");
    ports_.AddTo(*command, PortOptions::PortNeeded::OrComPortIndex);
    command->add_option("--backup", backupPath_,
                        "Save what the chip held before as FILE (default: TROVIK-BACKUP-<date-time>.HEX here)")
        ->type_name("FILE");
    command->add_flag("--no-backup", noBackup_,
                      "Save no backup: read, program and verify word by word, without reading the chip first");
    command->add_option("--configuration-word", configurationWord_,
                        "Program this configuration word (hex, e.g. 0x3FF2) over the image's own; an --image "
                        "without one leaves the chip's as it is unless this is given")
        ->type_name("HEX");
    command->add_flag("--any-chip", anyChip_,
                      "Write a chip whose device ID is not a PIC16F84A's (0x0560 to 0x057f), such as a "
                      "PIC16F84, which answers 0x3fff");
    command->footer(
        "What the window's \"Program PIC\" does. The run reads the whole chip first and saves it as a "
        "backup, whole and on disk, before it writes anything; then it programs only the words that differ "
        "and reads each one back, then the configuration word. 'program --image BACKUP' puts a backup back. "
        "An existing file is never overwritten. However the run ends, the chip leaves program mode and the "
        "lines are left safe.\n\n" +
        ExitCodesText({{"0", "programmed and verified"},
                       {"2", "bad usage or settings"},
                       {"3", "a template, image, backup, trace or port problem"},
                       {"4", "Verify Failed, no chip answered, or not a PIC16F84A"}}));
    return command;
}

int ProgramCommand::Run(CliContext& context) {
    // Each option is checked in turn and the first one found wrong is reported, before the job is
    // built.
    if (!ports_.Check(context)) return kExitUsage;
    const auto image = source_.Choice(context);
    if (!image) return kExitUsage;
    // A backup path together with --no-backup contradicts itself, so it is refused rather than one
    // of the two being preferred.
    if (noBackup_ && !backupPath_.empty()) {
        ReportError(context, "--backup and --no-backup do not go together.");
        return kExitUsage;
    }
    // With neither option given, the request keeps its default kind.
    BackupRequest backup;
    if (noBackup_) backup.kind = BackupRequest::Kind::None;
    else if (!backupPath_.empty()) backup = {BackupRequest::Kind::AtPath, backupPath_};
    ImageChoice choice = *image;
    // Empty text means no override, so the image's own configuration word, or none, stands.
    // ParseWord gives nothing for text that is not hex or is above 0x3FFF, such as "0x4000".
    if (!configurationWord_.empty()) {
        choice.configurationWord = ParseWord(configurationWord_);
        if (!choice.configurationWord) {
            ReportError(context, "--configuration-word " + configurationWord_ +
                                     ": give a word in hex, from 0 to 0x3FFF (e.g. 0x3FF2).");
            return kExitUsage;
        }
    }

    CommandPlace place(context, instead_);
    ProgramJob job(place.Place(), {choice, ports_.Request("program"), backup, anyChip_});
    // Check refuses before anything is written. An unusable backup place gets advice naming both
    // backup options, and the message adds that nothing was programmed.
    if (!job.Check()) {
        const ProgramReport& refused = job.Report();
        if (refused.refusal == ProgramReport::Refusal::BackupPlace)
            ReportError(context, "the backup cannot be saved as " + refused.backupPath + ": " + refused.problem +
                                     ". Name another file with --backup, or run without one with --no-backup. "
                                     "Nothing was programmed.");
        else
            ReportError(context, refused.problem);
        return ExitCodeFor(refused.outcome);
    }
    for (const std::string& note : job.Report().portNotes) ReportError(context, "note: " + note);
    if (const std::string longRun = LongRunSentence(job.Estimate(), job.Report().port, true); !longRun.empty())
        ReportError(context, longRun);

    RunBesideProgress(context, stopRequested_, true, [&](JobObserver& observer) { job.Run(observer); });

    const ProgramReport& report = job.Report();
    const ProgrammingStatus status = report.run.status;
    // Programmed and Verify Failed are the run's answer and go to standard output. Verify Failed
    // still exits nonzero through the outcome.
    if (status == ProgrammingStatus::Programmed || status == ProgrammingStatus::VerifyFailed)
        context.out << report.problem << '\n';
    else if (status == ProgrammingStatus::NotKept)
        ReportError(context, report.problem + " Name another place with --backup PATH, or run without a backup "
                                              "with --no-backup.");
    else
        ReportError(context, report.problem);
    if (!report.settleHint.empty()) ReportError(context, report.settleHint);
    for (const std::string& note : report.notes) ReportError(context, "note: " + note);
    // A saved backup is followed by how to restore it. A failed one prints nothing more, because
    // the problem above already said so.
    if (report.backup) {
        switch (report.backup->kind) {
            case BackupOutcome::Kind::Saved:
                context.out << report.backup->message << " " << report.restoreAdvice << '\n';
                break;
            case BackupOutcome::Kind::NotNeeded: context.out << report.backup->message << '\n'; break;
            case BackupOutcome::Kind::Failed: break;  // said above: nothing was written
        }
    }
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
