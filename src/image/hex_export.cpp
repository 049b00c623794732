/*
 * Reads the template image and patches the settings into it; a template that cannot be read gives
 * no image, only the read's error.
 */
#include "image/hex_export.h"

#include "image/settings_block.h"

namespace trovik {

HexImageRead BuildImageFromTemplate(FileAccess& files, const TrackerSettings& settings,
                                   const std::string& templatePath) {
    HexImageRead read = ReadTemplateImage(files, templatePath);
    if (!read.image) return {std::nullopt, std::move(read.error)};
    return {BuildPatchedImage(*read.image, settings), {}};
}

}  // namespace trovik
