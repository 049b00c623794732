// Fuzz target: a file read as a template or an image, then what `decode`,
// `diff` and `verify` take from it: the settings block, the program words
// and the configuration word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hex_image_mutator.h"
#include "image/hex_image.h"
#include "image/image_words.h"
#include "image/settings_decode.h"
#include "settings/settings_fields.h"

using namespace trovik;

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return trovik::fuzz::MutateHexImage(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzz.hex";

    for (ImageRole role : {ImageRole::Template, ImageRole::Image}) {
        const HexImageRead read = HexImageFromText(text, name, role);
        FUZZ_CHECK(read.image.has_value() != !read.error.empty(), "an image read gives an image or a message, never both");
        FUZZ_CHECK(read.image || read.error.find(name) != std::string::npos, "the message names the file: " + read.error);
    }
    const HexImageRead read = HexImageFromText(text, name, ImageRole::Image);
    if (!read.image) return 0;
    const HexImage& image = *read.image;
    FUZZ_CHECK(image.View() == text.substr(0, kTemplateImageSize), "an image is the file's first 5801 characters");
    FUZZ_CHECK(!FindTemplateProblem(image.View()), "an accepted image passes the template check again");

    // What `decode` does with the block; every note names a setting.
    const DecodedSettings decoded = DecodeSettingsBlock(image);
    for (const DecodeNote& note : decoded.notes) {
        const SettingsField& field = FindField(note.field, note.profile);
        FUZZ_CHECK(field.id == note.field && !note.text.empty(), "a decode note names its setting and says something");
    }

    // The words `verify` compares and `diff` counts, and an image of them as
    // `read` writes one: valid Intel HEX that gives the same words back.
    const WordTable words = BuildWordTable(image);
    const std::optional<std::uint16_t> configuration = ImageConfigurationWord(image);
    const HexImage again = ImageFromWords(words, configuration.value_or(kConfigurationWord));
    FUZZ_CHECK(!FindTemplateProblem(again.View()), "an image made from an image's words passes the template check");
    FUZZ_CHECK(BuildWordTable(again) == words, "an image made from an image's words gives them back");
    FUZZ_CHECK(ImageConfigurationWord(again) == configuration.value_or(kConfigurationWord),
          "an image made from words gives its configuration word back");
    return 0;
}
