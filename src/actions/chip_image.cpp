#include "actions/chip_image.h"

#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/settings_block.h"

namespace trovik {

ChipImageLoad LoadChipImage(FileAccess& files, const ImageChoice& choice) {
    if (!choice.imagePath.empty()) {
        const HexImageRead read = ReadHexImage(files, choice.imagePath, ImageRole::Image);
        if (!read.image) return {std::nullopt, read.error};
        // A backup or read-back carries the chip's configuration word; an
        // image without one gets the one every run programs.
        return {ChipImage{{BuildWordTable(*read.image),
                           ImageConfigurationWord(*read.image).value_or(kConfigurationWord)},
                          {}},
                {}};
    }
    const HexImageRead built = BuildImageFromTemplate(files, choice.settings, choice.templatePath);
    if (!built.image) return {std::nullopt, built.error};
    return {ChipImage{{BuildWordTable(*built.image), kConfigurationWord}, BeaconTextTails(*built.image, choice.settings)},
            {}};
}

}  // namespace trovik
