// Fuzz target: a settings file with --set overrides, as `export`, `program`
// and `verify` read them, and the file `defaults` and `decode` write for
// settings that were accepted.
//
// Input: the settings file's text up to the first NUL byte; after it, each
// NUL-separated piece is one --set KEY=VALUE (at most eight). A command
// line cannot hold a NUL, so no override is lost by the split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings_file/settings_file.h"
#include "fuzz_check.h"
#include "setting_words.h"
#include "image/hex_image.h"
#include "image/image_words.h"
#include "image/settings_block.h"
#include "image/settings_decode.h"

using namespace trovik;

namespace {

constexpr std::size_t kMostOverrides = 8;

// A template of the right geometry whose settings block holds RETLW 0 in
// every word, as a real firmware's table does.
HexImage MakeTemplate() {
    WordTable words{};
    for (std::size_t n = 0; n < words.size(); ++n)
        words[n] = n >= kBlockFirstWord && n <= kBlockLastWord ? 0x3400 : static_cast<std::uint16_t>(n & kWordMask);
    return ImageFromWords(words, kConfigurationWord);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string toml(input.substr(0, end));
    std::vector<std::string> overrides;
    for (std::size_t at = end; at != std::string_view::npos && overrides.size() < kMostOverrides;) {
        const std::size_t next = input.find('\0', at + 1);
        overrides.emplace_back(input.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
        at = next;
    }

    const SettingsLoadResult loaded = LoadSettings(toml, "fuzz.toml", overrides);
    FUZZ_CHECK(loaded.settings.has_value() != !loaded.error.empty(), "a load gives settings or a message, never both");
    if (!loaded.settings) return 0;
    const TrackerSettings& settings = *loaded.settings;

    // Written back, with or without comments, the settings load again to
    // the very same settings.
    for (bool withComments : {false, true}) {
        const std::string written = WriteSettingsFile(settings, withComments);
        const SettingsLoadResult again = LoadSettings(written, "written.toml", {});
        FUZZ_CHECK(again.settings.has_value(), "written settings do not load: " + again.error + "\n" + written);
        FUZZ_CHECK(*again.settings == settings, "written settings load as other settings:\n" + written);
    }

    // Accepted settings always make an image: valid Intel HEX in the
    // template's geometry that differs from the template only in the low
    // bytes of the settings block, and that decodes without trouble.
    static const HexImage templateImage = MakeTemplate();
    const HexImage image = BuildPatchedImage(templateImage, settings);
    const auto problem = FindTemplateProblem(image.View());
    FUZZ_CHECK(!problem, "accepted settings make a broken image: " + problem.value_or(""));
    const WordTable before = BuildWordTable(templateImage);
    const WordTable after = BuildWordTable(image);
    for (std::size_t n = 0; n < after.size(); ++n) {
        const unsigned changed = static_cast<unsigned>(before[n] ^ after[n]);
        FUZZ_CHECK((changed & ~fuzz::PatchableBits(n)) == 0u,
                   "patching changed program word " + std::to_string(n) + " outside the settings' low bytes");
    }
    FUZZ_CHECK(image.View().substr(kRecordsEnd) == templateImage.View().substr(kRecordsEnd),
          "patching changed the template after its data records");
    (void)DecodeSettingsBlock(image);
    return 0;
}
