/*
 * Adds the export subcommand, which patches the template with the loaded settings and writes the
 * hex image to a file or to standard output. Run loads the settings and passes them to
 * ExportHexFile through OutputFiles, so that "-" reaches standard output. When the job does not
 * finish, Run turns its outcome into the exit code.
 */
#include "cli/export_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/output_files.h"
#include "actions/export_job.h"
#include "cli/command_place.h"
#include "cli/help_format.h"

namespace trovik::cli {

CLI::App* ExportCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "export", "Write the template patched with the settings to OUTPUT.HEX");
    settings_.AddTo(*command);
    // Set before AddOutputOption, whose help names this path as the default.
    outputPath_ = kOutputFileName;
    AddOutputOption(*command, outputPath_, "the hex file");
    command->footer(
        "What the window's \"Create Hex File\" does. The file is replaced in one step: a failure leaves "
        "any earlier one as it was.\n\n" +
        ExitCodesText({{"0", "written"},
                       {"2", "bad usage or settings"},
                       {"3", "the template cannot be used, or the image cannot be written"}}));
    return command;
}

int ExportCommand::Run(CliContext& context) {
    const auto settings = settings_.Load(context);
    if (!settings) return kExitUsage;
    OutputFiles files(context.files, context.out);
    const ExportReport result = ExportHexFile(files, *settings, settings_.templatePath, outputPath_);
    if (result.outcome != JobOutcome::Done) {
        ReportError(context, result.message);
        return ExitCodeFor(result.outcome);
    }
    // Said only when the image went to a file, so the message never mixes into hex written to
    // standard output.
    if (!IsStandardOutput(outputPath_)) context.out << result.message << '\n';
    for (const std::string& note : result.notes) ReportError(context, "note: " + note);
    return kExitOk;
}

}  // namespace trovik::cli
