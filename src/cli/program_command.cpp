#include "cli/program_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/interrupt_guard.h"
#include "cli/port_session.h"
#include "cli/progress_line.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "programmer/programming_run.h"

namespace trovik::cli {

namespace {

int ExitCode(ProgrammingStatus status) {
    switch (status) {
        case ProgrammingStatus::Programmed: return kExitOk;
        case ProgrammingStatus::VerifyFailed: return kExitVerify;
        case ProgrammingStatus::PortError: return kExitFile;
        case ProgrammingStatus::Interrupted: return kExitInterrupted;
    }
    return kExitFile;
}

}  // namespace

CLI::App* ProgramCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "program", "Program the template patched with the settings into the chip and verify it (\"Program PIC\")");
    settings_.AddTo(*command);
    ports_.AddTo(*command, PortOptions::PortNeeded::OrComPortIndex);
    command->footer(
        "Exit codes: 0 programmed and verified; 2 bad usage or settings; 3 template, file\n"
        "or port problem; 4 Verify Failed; 130 interrupted (the lines are left safe).");
    return command;
}

int ProgramCommand::Run(CliContext& context) {
    const auto settings = settings_.Load(context);
    if (!settings) return kExitUsage;
    const std::string portName = ports_.Chosen(context, settings->comPortIndex);
    if (portName.empty()) return kExitUsage;

    PortSession session(context, portName, ports_.tracePath, "program");
    const HexImageRead built = BuildImageFromTemplate(context.files, *settings, settings_.templatePath);
    if (!built.image) {
        session.Finish();
        ReportError(context, built.error + " Nothing was programmed.");
        return kExitFile;
    }
    const ChipWords words{BuildWordTable(*built.image), kConfigurationWord};

    if (session.SleepsForReal()) RaiseProcessPriority();
    TerminalProgress progress(context, StopCheck(stopRequested_), true);
    ProgrammingOutcome outcome;
    {
        InterruptGuard guard;
        outcome = RunProgramming(words, portName, session.Ports(), session.Timing(), progress);
    }
    progress.End();

    int code = ExitCode(outcome.status);
    if (outcome.status == ProgrammingStatus::Programmed)
        context.out << outcome.message << '\n';
    else if (outcome.status != ProgrammingStatus::VerifyFailed)
        ReportError(context, outcome.message);
    if (!session.Finish() && code == kExitOk) code = kExitFile;
    return code;
}

}  // namespace trovik::cli
