#include "cli/program_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/port_session.h"
#include "actions/program_job.h"
#include "cli/command_place.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {

CLI::App* ProgramCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "program", "Program the template patched with the settings into the chip and verify it (\"Program PIC\")");
    source_.AddTo(*command,
                  "Program this image as it is instead (a backup, a read-back or an earlier OUTPUT.HEX), "
                  "with its own configuration word");
    ports_.AddTo(*command, PortOptions::PortNeeded::OrComPortIndex);
    command->add_option("--backup", backupPath_,
                        "Save what the chip held before as FILE (default: TROVIK-BACKUP-<date-time>.HEX here)")
        ->type_name("FILE");
    command->add_flag("--no-backup", noBackup_, "Save no backup of what the chip held");
    command->footer(
        "A run that changes the chip first keeps what it held: the backup is an image\n"
        "that 'program --image' puts back. An existing file is never overwritten.\n"
        "Exit codes: 0 programmed and verified; 2 bad usage or settings; 3 template, file\n"
        "or port problem; 4 Verify Failed, or no chip answered; 128 + the signal's number\n"
        "when stopped (130 for Ctrl-C); the lines are always left safe.");
    return command;
}

int ProgramCommand::Run(CliContext& context) {
    if (!ports_.Check(context)) return kExitUsage;
    const auto image = source_.Choice(context);
    if (!image) return kExitUsage;
    if (noBackup_ && !backupPath_.empty()) {
        ReportError(context, "--backup and --no-backup do not go together.");
        return kExitUsage;
    }
    BackupRequest backup;
    if (noBackup_) backup.kind = BackupRequest::Kind::None;
    else if (!backupPath_.empty()) backup = {BackupRequest::Kind::AtPath, backupPath_};

    CommandPlace place(context, instead_);
    ProgramJob job(place.Place(), {*image, ports_.Request("program"), backup});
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
    if (const std::string longRun = LongRunSentence(job.Estimate(), job.Report().port, true); !longRun.empty())
        ReportError(context, longRun);

    TerminalProgress progress(context, StopCheck(stopRequested_), true);
    {
        InterruptGuard guard;
        job.Run(progress);
    }
    progress.End();

    const ProgramReport& report = job.Report();
    const ProgrammingStatus status = report.run.status;
    if (status == ProgrammingStatus::Programmed || status == ProgrammingStatus::VerifyFailed)
        context.out << report.problem << '\n';
    else
        ReportError(context, report.problem);
    if (!report.settleHint.empty()) ReportError(context, report.settleHint);
    for (const std::string& note : report.notes) ReportError(context, "note: " + note);
    if (report.backup) {
        switch (report.backup->kind) {
            case BackupOutcome::Kind::Saved:
                context.out << report.backup->message << " 'trovik-cli program --image " << report.backupPath
                            << "' puts it back.\n";
                break;
            case BackupOutcome::Kind::NotNeeded: context.out << report.backup->message << '\n'; break;
            case BackupOutcome::Kind::Failed: ReportError(context, report.backup->message); break;
        }
    }
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
