/*
 * Implements the decode command. It reads an image, decodes its settings block and writes the
 * settings as a settings file, either to standard output or to a file. Each decode note becomes a
 * '# Note:' comment on its field. The tool's own settings, which no image stores, are noted as
 * defaults. A count of the settings not read back exactly goes to the error stream, and the exit
 * code stays 0.
 */
#include "cli/decode_command.h"

#include <ostream>
#include <set>

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "cli/output_files.h"
#include "files/saved_file.h"
#include "settings_file/settings_file.h"
#include "image/settings_decode.h"

namespace trovik::cli {

CLI::App* DecodeCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "decode", "Print the settings an image holds, as a settings file");
    command->add_option("IMAGE", imagePath_, "Image in the template's geometry (an export, a read-back or a template)")
        ->type_name("FILE")
        ->required();
    AddOutputOption(*command, outputPath_, "the settings file");
    command->add_flag("--comments", comments_, "Describe every setting, as 'defaults' does");
    command->footer(
        "The settings file is one that 'export --settings' takes back. What the image holds that a settings "
        "file cannot carry back exactly is said in '# Note:' comments, never guessed silently.\n\n" +
        ExitCodesText({{"0", "decoded"},
                       {"2", "bad usage"},
                       {"3", "the image cannot be read or is not in the template's geometry, or the output "
                             "cannot be written"}}));
    return command;
}

int DecodeCommand::Run(CliContext& context) {
    const HexImageRead read = ReadHexImage(context.files, imagePath_, ImageRole::Image);
    if (!read.image) {
        ReportError(context, read.error);
        return kExitFile;
    }
    const DecodedSettings decoded = DecodeSettingsBlock(*read.image);

    std::vector<SettingsFileNote> notes;
    // Each note is tied to the field of its setting and profile.
    for (const DecodeNote& note : decoded.notes) notes.push_back({&FindField(note.field, note.profile), note.text});
    for (FieldId toolSetting : {FieldId::ShownProfile, FieldId::ComPortIndex})
        notes.push_back({&FindField(toolSetting, -1), "Not stored in an image: the default."});

    // A set counts a setting with several notes once; remarks are left out of the count.
    std::set<const SettingsField*> noted;  // settings not read back exactly
    for (const DecodeNote& note : decoded.notes)
        if (!note.remark) noted.insert(&FindField(note.field, note.profile));

    // A name with a line end in it would end the comment early.
    std::string shownPath = imagePath_;
    for (char& c : shownPath)
        if (c == '\n' || c == '\r') c = '?';
    std::string text = "# Settings read back from " + shownPath + ".\n";
    if (!noted.empty())
        text += "# The notes say what the image holds that these settings do not carry back exactly.\n";
    // Without comments, a blank line separates the header from the settings.
    if (!comments_) text += '\n';
    text += WriteSettingsFile(decoded.settings, comments_, notes);

    // An empty output path, or one naming standard output, prints the text there.
    if (outputPath_.empty() || IsStandardOutput(outputPath_)) {
        context.out << text;
    } else {
        const FileAccess::WriteResult written = context.files.ReplaceFile(outputPath_, text);
        if (written.failure) {
            ReportError(context, NotSavedSentence("The settings", outputPath_, written));
            return kExitFile;
        }
        context.out << SavedSentence("Settings", outputPath_, written) << '\n';
    }
    // This goes on the error stream, so the settings text on standard output stays a clean file.
    if (!noted.empty())
        ReportError(context, "note: " + std::to_string(noted.size()) +
                                 (noted.size() == 1 ? " setting is" : " settings are") +
                                 " not read back exactly; see the '# Note:' lines.");
    return kExitOk;
}

}  // namespace trovik::cli
