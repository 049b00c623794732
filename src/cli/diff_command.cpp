#include "cli/diff_command.h"

#include <cstdio>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "settings_file/settings_file.h"
#include "image/settings_decode.h"
#include "image/image_words.h"

namespace trovik::cli {
namespace {

// One side of the comparison.
struct Side {
    std::string label;  // "A" or "B"
    std::string path;
    std::optional<HexImage> image;
    TrackerSettings settings;  // decoded from the image, or as the file gives them
    std::vector<DecodeNote> notes;
};

// What the tool's own settings (port, shown configuration) are: kept out
// of a comparison with an image, which does not store them.
bool StoredInImage(const SettingsField& field) {
    return field.id != FieldId::ShownProfile && field.id != FieldId::ComPortIndex;
}

// Settings as an image would hold them: encoded and read back, so that
// 300 ms and 295 ms (both 44 units), or a fourth path element, compare as
// the tracker would see them. The image is blank so beacon texts end where
// they end.
TrackerSettings AsStored(const TrackerSettings& settings) {
    const HexImage blank = ImageFromWords(WordTable{}, std::nullopt);
    return DecodeSettingsBlock(BuildPatchedImage(blank, settings)).settings;
}

std::string WordText(std::optional<std::uint16_t> word) {
    return word ? HexDigits(*word, 4, HexLetters::Upper) : "none";
}

}  // namespace

CLI::App* DiffCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "diff", "Show the settings in which two images or settings files differ");
    command->add_option("A", pathA_, "Image (Intel HEX in the template's geometry) or settings file (TOML)")
        ->type_name("FILE")
        ->required();
    command->add_option("B", pathB_, "Image or settings file")->type_name("FILE")->required();
    command->footer(
        "An image is told from a settings file by its content. Settings compare as an\n"
        "image stores them when either side is an image. For two images, the program\n"
        "words outside the configuration block (0-8 and 184-1023) and the configuration\n"
        "word are compared too: words that differ there mean another firmware.\n\n" +
        ExitCodesText({{"0", "the two are the same"},
                       {"1", "they differ"},
                       {"2", "bad usage, or a settings file with a bad value"},
                       {"3", "a file cannot be read or is a damaged image"}}));
    return command;
}

namespace {

// Reads one side: an image (decoded) or a settings file. Returns an exit
// code when it cannot be read, after reporting why.
std::optional<int> ReadSide(CliContext& context, Side& side) {
    SettingsOrImageRead read = ReadSettingsOrImage(context.files, side.path);
    if (read.failure != SettingsOrImageRead::Failure::None) {
        ReportError(context, read.error);
        return read.failure == SettingsOrImageRead::Failure::Unreadable ? kExitFile : kExitUsage;
    }
    side.image = std::move(read.image);
    side.settings = read.settings;
    side.notes = std::move(read.notes);
    return std::nullopt;
}

// The port two settings files name, when they name different ones (an
// image names none).
bool PortsDiffer(const Side& a, const Side& b) { return !a.image && !b.image && a.settings.port != b.settings.port; }

// Prints the settings that differ, under the heading of their profile, and
// returns them (the port, which is no field, is printed first when it
// differs).
std::vector<const SettingsField*> PrintDifferingSettings(CliContext& context, const Side& a, const Side& b) {
    const bool anyImage = a.image || b.image;
    const TrackerSettings comparedA = anyImage && !a.image ? AsStored(a.settings) : a.settings;
    const TrackerSettings comparedB = anyImage && !b.image ? AsStored(b.settings) : b.settings;
    std::vector<const SettingsField*> differing;
    int shownProfile = -2;
    if (PortsDiffer(a, b)) {
        auto shown = [](const std::string& port) { return port.empty() ? std::string("none") : "\"" + port + "\""; };
        context.out << "Shared settings:\n  port: A " << shown(a.settings.port) << ", B " << shown(b.settings.port)
                    << "\n";
        shownProfile = -1;
    }
    for (const SettingsField* field : SettingsFileOrder()) {
        if (anyImage && !StoredInImage(*field)) continue;
        if (SettingsValueText(comparedA, *field) == SettingsValueText(comparedB, *field)) continue;
        differing.push_back(field);
        if (field->profile != shownProfile) {
            shownProfile = field->profile;
            context.out << (shownProfile < 0 ? std::string("Shared settings")
                                             : "Configuration " + std::to_string(shownProfile + 1))
                        << ":\n";
        }
        // A settings file's own value is shown, as its user wrote it.
        context.out << "  " << field->key << ": A " << SettingsValueText(a.settings, *field) << ", B "
                    << SettingsValueText(b.settings, *field) << "\n";
    }
    // Values written otherwise that the tracker holds alike (300 and 295 ms
    // of TX delay): said, for they are no difference on the chip.
    if (anyImage) {
        bool said = false;
        for (const SettingsField* field : SettingsFileOrder()) {
            if (!StoredInImage(*field)) continue;
            const std::string valueA = SettingsValueText(a.settings, *field);
            const std::string valueB = SettingsValueText(b.settings, *field);
            if (valueA == valueB || SettingsValueText(comparedA, *field) != SettingsValueText(comparedB, *field))
                continue;
            if (!said) context.out << "The same once stored (the tracker holds them alike):\n";
            said = true;
            context.out << "  " << QualifiedKey(*field) << ": A " << valueA << ", B " << valueB << "\n";
        }
    }
    return differing;
}

// Whether a differing block word is explained by a setting that differs.
bool Explained(const WordMeaning& meaning, const std::vector<const SettingsField*>& differing) {
    if (meaning.kind != WordMeaning::Kind::Setting || meaning.otherBitsDiffer) return false;
    const BlockEntry& entry = *meaning.entry;
    for (const SettingsField* field : differing) {
        if (field->id != entry.field) continue;
        // Configuration 2's path starts from what Configuration 1's left
        // in the working addresses.
        if (field->profile == entry.profile || field->profile < 0 ||
            (entry.field == FieldId::Path && field->profile == 0))
            return true;
    }
    return false;
}

// For two images: the block words no setting explains, the firmware outside
// the block and the configuration word. Returns whether anything differs.
bool PrintFirmwareDifferences(CliContext& context, const HexImage& a, const HexImage& b,
                              const std::vector<const SettingsField*>& differing) {
    bool differ = false;
    std::size_t outside = 0, outsideTotal = 0, unexplained = 0;
    for (std::size_t w = 0; w < kProgramWordCount; ++w) {
        const WordMeaning meaning = DescribeWordDifference(w, ImageProgramWord(a, w), ImageProgramWord(b, w));
        const bool same = ImageProgramWord(a, w) == ImageProgramWord(b, w);
        if (meaning.kind == WordMeaning::Kind::Firmware) {
            ++outsideTotal;
            if (!same) ++outside;
        } else if (!same && !Explained(meaning, differing)) {
            ++unexplained;
        }
    }
    if (unexplained > 0) {
        context.out << unexplained << (unexplained == 1 ? " word" : " words") << " of the configuration block "
                    << (unexplained == 1 ? "differs" : "differ")
                    << " without changing a setting "
                       "(high bytes, word 133, bytes after a beacon text's end or unused addresses).\n";
        differ = true;
    }
    context.out << "Program words outside the configuration block that differ: " << outside << " of "
                << outsideTotal << (outside == 0 ? " (the same firmware)" : " (another firmware)") << ".\n";
    const auto wordA = ImageConfigurationWord(a);
    const auto wordB = ImageConfigurationWord(b);
    if (wordA != wordB) {
        context.out << "Configuration word: A " << WordText(wordA) << ", B " << WordText(wordB) << ".\n";
        differ = true;
    }
    return differ || outside > 0;
}

}  // namespace

int DiffCommand::Run(CliContext& context) {
    Side sides[2] = {{"A", pathA_, std::nullopt, {}, {}}, {"B", pathB_, std::nullopt, {}, {}}};
    for (Side& side : sides)
        if (const auto code = ReadSide(context, side)) return *code;
    const Side& a = sides[0];
    const Side& b = sides[1];

    auto kind = [](const Side& s) { return s.image ? "image" : "settings file"; };
    context.out << "A: " << a.path << " (" << kind(a) << ")\nB: " << b.path << " (" << kind(b) << ")\n";
    for (const Side& side : sides)
        for (const DecodeNote& note : side.notes)
            if (!note.remark)
                ReportError(context, "note: " + side.label + " " + QualifiedKey(FindField(note.field, note.profile)) +
                                         ": " + note.text);

    const std::vector<const SettingsField*> differing = PrintDifferingSettings(context, a, b);
    bool differ = !differing.empty() || PortsDiffer(a, b);
    if (a.image && b.image && PrintFirmwareDifferences(context, *a.image, *b.image, differing)) differ = true;
    if (!differ) context.out << "No differences.\n";
    return differ ? kExitDiffer : kExitOk;
}

}  // namespace trovik::cli
