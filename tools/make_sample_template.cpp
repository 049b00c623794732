// Writes the sample template examples/TROVIK.HEX: a made-up firmware image
// with the geometry the tool needs, for trying the tool without a tracker's
// real firmware. Usage: make_sample_template OUTPUT
//
// Words 0-8: a jump past the settings table and an interrupt return.
// Words 9-183: the settings table as RETLW instructions (0x34nn), holding
// the default settings with empty beacon texts (NUL-terminated).
// Words 184-511: filler instructions. Words 512-1023: erased (0x3FFF).
// Then the configuration word 0x3FF2 at byte address 0x400E, the end-of-file
// record and line ends, to 5801 characters in all.
#include <fstream>
#include <iostream>

#include "image/settings_block.h"
#include "image/image_words.h"

namespace {

unsigned FillerWord(unsigned n) { return (n * 0x9E37u + 0x1234u) & 0x3FFFu; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_template OUTPUT\n";
        return 2;
    }
    trovik::WordTable words{};
    for (unsigned n = 0; n < words.size(); ++n) {
        if (n == 0) words[n] = 0x2800 | 184;           // GOTO 184
        else if (n == 4) words[n] = 0x0009;            // RETFIE
        else if (n == 5) words[n] = 0x0782;            // ADDWF PCL,F
        else if (n < 9) words[n] = 0x0000;             // NOP
        else if (n <= 183) words[n] = 0x3400;          // RETLW 0
        else if (n < 512) words[n] = static_cast<std::uint16_t>(FillerWord(n));
        else words[n] = 0x3FFF;
    }
    trovik::HexImage image = trovik::ImageFromWords(words, trovik::kConfigurationWord);

    // The settings table holds the defaults, with empty beacon texts, and
    // the whole file is in upper case.
    trovik::TrackerSettings settings;
    for (auto& profile : settings.profiles) profile.beaconText.clear();
    trovik::PatchSettingsBlock(image, settings);
    trovik::RecomputeRecordChecksums(image);
    for (char& c : image.text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');

    std::ofstream out(argv[1], std::ios::binary);
    out.write(image.text.data(), static_cast<std::streamsize>(image.text.size()));
    return out ? 0 : 1;
}
