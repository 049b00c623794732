#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "image/hex_image.h"
#include "programmer/word_table.h"
#include "settings/tracker_settings.h"

namespace trovik {

// What program and verify put into the chip or compare it with: the
// template patched with the settings, or an image as it is (a backup, a
// read-back, an OUTPUT.HEX made earlier).
struct ImageChoice {
    TrackerSettings settings;  // checked already; they also choose the port
    std::string templatePath = kTemplateFileName;
    std::string imagePath;  // when set, this image as it is, and the settings only choose the port
    // The configuration word to program, over the image's own; an image
    // that has none and is given none leaves the chip's as it is.
    std::optional<std::uint16_t> configurationWord;
};

struct ChipImage {
    ChipWords words;
    std::vector<std::string> notes;  // what the user should know of the image
};

struct ChipImageLoad {
    std::optional<ChipImage> image;
    std::string problem;  // why there is none: a sentence naming the file
};

// Reads and checks what the choice names.
ChipImageLoad LoadChipImage(FileAccess& files, const ImageChoice& choice);

}  // namespace trovik
