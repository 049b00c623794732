#include "cli/image_source.h"

#include <CLI/CLI.hpp>

#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/settings_block.h"

namespace trovik::cli {

void ImageSourceOptions::AddTo(CLI::App& command, const std::string& imageHelp) {
    settings.AddTo(command);
    settingsFileOption_ = command.get_option("--settings");
    overridesOption_ = command.get_option("--set");
    templateOption_ = command.get_option("--template");
    command.add_option("--image", imagePath, imageHelp)->type_name("FILE");
}

std::optional<ImageSourceOptions::Loaded> ImageSourceOptions::Load(CliContext& context, const std::string& nothingDone,
                                                                   int& exitCode) const {
    Loaded loaded;
    if (!imagePath.empty()) {
        if (settingsFileOption_->count() + overridesOption_->count() + templateOption_->count() > 0) {
            ReportError(context, "--image takes the image as it is: --settings, --set and --template do not go with "
                                 "it (choose the port with --port).");
            exitCode = kExitUsage;
            return std::nullopt;
        }
        const HexImageRead read = ReadHexImage(context.files, imagePath, ImageRole::Image);
        if (!read.image) {
            ReportError(context, read.error + " " + nothingDone);
            exitCode = kExitFile;
            return std::nullopt;
        }
        // A backup or read-back carries the chip's configuration word; an
        // image without one gets the one every run programs.
        loaded.words = {BuildWordTable(*read.image), ImageConfigurationWord(*read.image).value_or(kConfigurationWord)};
        return loaded;
    }
    auto fromSettings = settings.Load(context);
    if (!fromSettings) {
        exitCode = kExitUsage;
        return std::nullopt;
    }
    loaded.settings = *fromSettings;
    const HexImageRead built = BuildImageFromTemplate(context.files, loaded.settings, settings.templatePath);
    if (!built.image) {
        ReportError(context, built.error + " " + nothingDone);
        exitCode = kExitFile;
        return std::nullopt;
    }
    loaded.words = {BuildWordTable(*built.image), kConfigurationWord};
    loaded.notes = BeaconTextTails(*built.image, loaded.settings);
    return loaded;
}

}  // namespace trovik::cli
