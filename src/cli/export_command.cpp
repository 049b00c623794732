#include "cli/export_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/output_files.h"
#include "image/hex_export.h"

namespace trovik::cli {

CLI::App* ExportCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "export", "Write the template patched with the settings to OUTPUT.HEX (\"Create Hex File\")");
    settings_.AddTo(*command);
    outputPath_ = kOutputFileName;
    command->add_option("--output", outputPath_, "Where to write the hex file; - for standard output")
        ->type_name("PATH")
        ->capture_default_str();
    return command;
}

int ExportCommand::Run(CliContext& context) {
    const auto settings = settings_.Load(context);
    if (!settings) return kExitUsage;
    OutputFiles files(context.files, context.out);
    const ExportResult result = ExportHexFile(files, *settings, settings_.templatePath, outputPath_);
    if (result.status != ExportStatus::Saved) {
        ReportError(context, result.message);
        return kExitFile;
    }
    if (!IsStandardOutput(outputPath_)) context.out << result.message << '\n';
    for (const std::string& note : result.notes) ReportError(context, "note: " + note);
    return kExitOk;
}

}  // namespace trovik::cli
