/*
 * Gives program and verify the words to put into the chip, with notes for the user. An image named
 * in the choice is read as it is and keeps its own configuration word unless one is given;
 * otherwise the template is patched with the settings and carries kConfigurationWord. A failed
 * read or build gives no image and passes its error on as the problem.
 */
#include "actions/chip_image.h"

#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/program_image.h"
#include "image/settings_block.h"

namespace trovik {

ChipImageLoad LoadChipImage(FileAccess& files, const ImageChoice& choice) {
    if (!choice.imagePath.empty()) {
        const ProgramImageRead read = ReadProgramImage(files, choice.imagePath);
        if (!read.image) return {std::nullopt, read.error};
        // A backup or read-back carries the chip's configuration word.
        ChipImage image{{BuildWordTable(*read.image), read.configurationWord}, {}};
        // A configuration word given in the choice wins over the image's own.
        if (choice.configurationWord) image.words.configuration = choice.configurationWord;
        if (!image.words.configuration)
            image.notes.push_back(choice.imagePath +
                                  " holds no configuration word, so the chip's own was left as it is "
                                  "(--configuration-word 0x3FF2 programs the usual one).");
        return {image, {}};
    }
    const HexImageRead built = BuildImageFromTemplate(files, choice.settings, choice.templatePath);
    if (!built.image) return {std::nullopt, built.error};
    return {ChipImage{{BuildWordTable(*built.image), kConfigurationWord}, ImageNotes(*built.image, choice.settings)},
            {}};
}

}  // namespace trovik
