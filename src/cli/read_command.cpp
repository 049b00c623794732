#include "cli/read_command.h"

#include <cstdio>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/interrupt_guard.h"
#include "cli/output_files.h"
#include "cli/whole_chip_read.h"
#include "image/image_words.h"
#include "programmer/chip_reader.h"

namespace trovik::cli {
CLI::App* ReadCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "read", "Read what the chip holds into an image file, writing nothing to the chip");
    ports_.AddTo(*command, PortOptions::PortNeeded::Required);
    outputPath_ = kReadFileName;
    command->add_option("--output", outputPath_, "Where to write the image; - for standard output")->type_name("FILE")->capture_default_str();
    command->footer(
        "Reads program words 0 to 1023, the device ID and the configuration word, and\n"
        "writes an Intel HEX image in the template's geometry: a backup, something to\n"
        "decode, or a template. An earlier file of that name is replaced only once the\n"
        "whole chip has been read and a chip answered.\n"
        "Exit codes: 0 read; 2 bad usage; 3 port or file problem; 4 no chip answered\n"
        "(every bit read 0, or 1 throughout); 130 interrupted.");
    return command;
}

int ReadCommand::Run(CliContext& context) {
    if (!ports_.Check(context)) return kExitUsage;
    const std::string& port = ports_.port;
    const WholeChipRead read = ReadWholeChip(context, port, ports_, "read", override_, stopRequested_);
    const ChipReadOutcome& outcome = read.outcome;
    const bool traced = read.traced;

    switch (outcome.end) {
        case SessionEnd::PortError: ReportError(context, outcome.message); return kExitFile;
        case SessionEnd::Interrupted: ReportError(context, outcome.message + " Nothing was saved."); return InterruptGuard::ExitCode();
        case SessionEnd::Completed: break;
    }
    if (const ChipPresence presence = JudgePresence(outcome.contents); presence != ChipPresence::Answers) {
        ReportError(context, NoChipMessage(presence, port) + " Nothing was saved.");
        return kExitVerify;
    }
    const HexImage image = ImageFromWords(outcome.contents.words, outcome.contents.configurationWord);
    OutputFiles files(context.files, context.out);
    const FileAccess::WriteResult written = files.ReplaceFile(outputPath_, image.View());
    if (written.failure) {
        ReportError(context, "The image could not be saved as " + outputPath_ + ": " + *written.failure + "." +
                                 (written.earlierIntact ? " Any earlier " + outputPath_ + " is unchanged." : ""));
        return kExitFile;
    }
    // With the image on standard output, the summary goes with the messages.
    const bool toStandardOutput = IsStandardOutput(outputPath_);
    (toStandardOutput ? context.err : context.out)
        << "Read " << kProgramWordCount << " words and the configuration word "
        << HexWord(outcome.contents.configurationWord) << " (device ID " << HexWord(outcome.contents.deviceId)
        << ") from " << port << "; image "
        << (toStandardOutput ? "written to standard output" : "saved as " + outputPath_) << "."
        << (written.note.empty() ? "" : " " + written.note) << '\n';
    return traced ? kExitOk : kExitFile;
}

}  // namespace trovik::cli
