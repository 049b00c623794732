#include "cli/program_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/interrupt_guard.h"
#include "cli/port_session.h"
#include "cli/progress_line.h"
#include "image/chip_backup.h"
#include "platform/local_time.h"
#include "programmer/programming_run.h"

namespace trovik::cli {

namespace {

int ExitCode(ProgrammingStatus status) {
    switch (status) {
        case ProgrammingStatus::Programmed: return kExitOk;
        case ProgrammingStatus::VerifyFailed:
        case ProgrammingStatus::NoChip: return kExitVerify;
        case ProgrammingStatus::BadWords:
        case ProgrammingStatus::PortError: return kExitFile;
        case ProgrammingStatus::Interrupted: return InterruptGuard::ExitCode();
    }
    return kExitFile;
}

}  // namespace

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
    int code = kExitOk;
    const auto loaded = source_.Load(context, "Nothing was programmed.", code);
    if (!loaded) return code;
    const std::string portName = ports_.Chosen(context, loaded->settings);
    if (portName.empty()) return kExitUsage;
    if (noBackup_ && !backupPath_.empty()) {
        ReportError(context, "--backup and --no-backup do not go together.");
        return kExitUsage;
    }

    // What can be checked goes before the port is opened.
    PortSession session(context, portName, ports_, "program", override_);
    if (!session.CheckTrace()) return kExitFile;
    const std::string backupPath =
        noBackup_ ? std::string() : !backupPath_.empty() ? backupPath_ : NewTimestampedPath(context.files, ".", kBackupPrefix, LocalTimestamp());
    if (!backupPath.empty()) {
        if (auto problem = context.files.CheckNewFile(backupPath)) {
            ReportError(context, "the backup cannot be saved as " + backupPath + ": " + *problem +
                                     ". Name another file with --backup, or run without one with --no-backup. "
                                     "Nothing was programmed.");
            return kExitFile;
        }
    }

    session.AnnounceLongRun(session.Environment().EstimateProgramming(portName, loaded->words, !noBackup_), true);
    TerminalProgress progress(context, StopCheck(stopRequested_), true);
    ProgrammingOutcome outcome;
    std::optional<BackupOutcome> backup;
    {
        InterruptGuard guard;
        RunPowerGuard power(session.SleepsForReal());
        outcome = RunProgramming(loaded->words, portName, session.Ports(), session.Timing(), progress,
                                 {.readForBackup = !noBackup_});
        // What the chip held exists nowhere else now: it is saved before a
        // signal may end the program.
        if (!backupPath.empty() && outcome.ChangedTheChip())
            backup = SaveChipBackup(context.files, backupPath, outcome.before);
    }
    progress.End();

    code = ExitCode(outcome.status);
    if (outcome.status == ProgrammingStatus::Programmed || outcome.status == ProgrammingStatus::VerifyFailed)
        context.out << outcome.message << '\n';
    else
        ReportError(context, outcome.message);
    if (outcome.status == ProgrammingStatus::VerifyFailed)
        if (const std::string hint = session.SettleHint(); !hint.empty()) ReportError(context, hint);
    if (outcome.status == ProgrammingStatus::Programmed)
        for (const std::string& note : loaded->notes) ReportError(context, "note: " + note);
    if (backup) {
        switch (backup->kind) {
            case BackupOutcome::Kind::Saved:
                context.out << backup->message << " 'trovik-cli program --image " << backupPath
                            << "' puts it back.\n";
                break;
            case BackupOutcome::Kind::NotNeeded: context.out << backup->message << '\n'; break;
            case BackupOutcome::Kind::Failed:
                ReportError(context, backup->message);
                if (code == kExitOk) code = kExitFile;
                break;
        }
    }
    if (!session.Finish() && code == kExitOk) code = kExitFile;
    return code;
}

}  // namespace trovik::cli
