// Fuzz target: `decode` end to end. An image's settings are read out,
// written as the settings file `decode` prints, loaded as `export
// --settings` loads it and patched back into the same image. Whatever the
// decoder does not note as carried back inexactly must come back as the
// same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_file/settings_file.h"
#include "fuzz_check.h"
#include "hex_image_mutator.h"
#include "setting_words.h"
#include "image/hex_image.h"
#include "image/image_words.h"
#include "image/settings_block.h"
#include "image/settings_decode.h"
#include "settings/settings_fields.h"

using namespace trovik;

namespace {

using Setting = std::pair<FieldId, int>;  // a field and its profile

std::string WordText(std::size_t word, std::uint16_t a, std::uint16_t b) {
    return "program word " + std::to_string(word) + ": " + HexWord(a) + " in the image, " + HexWord(b) +
           " exported back";
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return trovik::fuzz::MutateHexImage(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HexImageRead read = HexImageFromText(text, "fuzz.hex", ImageRole::Image);
    if (!read.image) return 0;
    const HexImage& image = *read.image;

    const DecodedSettings decoded = DecodeSettingsBlock(image);
    std::vector<SettingsFileNote> notes;
    std::set<Setting> inexact;
    for (const DecodeNote& note : decoded.notes) {
        notes.push_back({&FindField(note.field, note.profile), note.text});
        if (!note.remark) inexact.insert({note.field, note.profile});
    }

    for (bool withComments : {false, true}) {
        const std::string written = WriteSettingsFile(decoded.settings, withComments, notes);
        const SettingsLoadResult loaded = LoadSettings(written, "decoded.toml", {});
        if (!loaded.settings) {
            // Only a value the notes call out may stop the file loading, and
            // the message names it.
            const bool named = std::any_of(inexact.begin(), inexact.end(), [&](const Setting& s) {
                return loaded.error.rfind(QualifiedKey(FindField(s.first, s.second)) + ": ", 0) == 0;
            });
            FUZZ_CHECK(named, "the decoded settings file does not load for a setting without a note: " + loaded.error +
                                  "\n" + written);
            continue;
        }

        const HexImage patched = BuildPatchedImage(image, *loaded.settings);
        const auto problem = FindTemplateProblem(patched.View());
        FUZZ_CHECK(!problem, "decoded settings patched back make a broken image: " + problem.value_or(""));

        const WordTable before = BuildWordTable(image);
        const WordTable after = BuildWordTable(patched);
        if (inexact.empty()) {
            for (std::size_t n = 0; n < before.size(); ++n)
                FUZZ_CHECK(before[n] == after[n], "with no note, " + WordText(n, before[n], after[n]) + "\n" + written);
        }
        // Outside the settings' low bytes nothing changes, whatever the notes.
        for (std::size_t n = 0; n < before.size(); ++n) {
            const unsigned changed = static_cast<unsigned>(before[n] ^ after[n]);
            FUZZ_CHECK((changed & ~fuzz::PatchableBits(n)) == 0u, "outside the settings, " + WordText(n, before[n], after[n]));
        }
        // A setting without a note comes back as the same bytes. Both
        // profiles' paths share the working addresses: Configuration 2's
        // addresses after its own path are what Configuration 1's left, so
        // they come back only when Configuration 1's path does too.
        for (const BlockEntry& e : kSettingsBlockLayout) {
            if (inexact.count({e.field, e.profile}) != 0) continue;
            if (e.encoding == BlockEncoding::PathAddresses && e.profile == 1 && inexact.count({FieldId::Path, 0}) != 0)
                continue;
            for (std::size_t n = e.firstWord; n < e.firstWord + e.wordCount; ++n)
                FUZZ_CHECK(before[n] == after[n], QualifiedKey(FindField(e.field, e.profile)) + " has no note, but " +
                                                 WordText(n, before[n], after[n]) + "\n" + written);
        }
    }
    return 0;
}
