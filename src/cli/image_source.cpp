/*
 * Registers where program and verify take their image from, and resolves that choice after
 * parsing. AddTo must run before Choice, because it keeps the --settings, --set and --template
 * options that SettingsOptions adds, so that Choice can count them.
 */
#include "cli/image_source.h"

#include <CLI/CLI.hpp>

namespace trovik::cli {

void ImageSourceOptions::AddTo(CLI::App& command, const std::string& imageHelp) {
    settings.AddTo(command);
    settingsFileOption_ = command.get_option("--settings");
    overridesOption_ = command.get_option("--set");
    templateOption_ = command.get_option("--template");
    command.add_option("--image", imagePath, imageHelp)->type_name("FILE");
}

std::optional<ImageChoice> ImageSourceOptions::Choice(CliContext& context) const {
    ImageChoice choice;
    if (!imagePath.empty()) {
        // count() is how often each option was given, so using any of them together with --image
        // is refused.
        if (settingsFileOption_->count() + overridesOption_->count() + templateOption_->count() > 0) {
            ReportError(context, "--image takes the image as it is: --settings, --set and --template do not go with "
                                 "it (choose the port with --port).");
            return std::nullopt;
        }
        choice.imagePath = imagePath;
        return choice;
    }
    auto loaded = settings.Load(context);
    if (!loaded) return std::nullopt;
    choice.settings = *loaded;
    choice.templatePath = settings.templatePath;
    return choice;
}

}  // namespace trovik::cli
