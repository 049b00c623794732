#pragma once

#include <optional>
#include <string>

#include "actions/chip_image.h"
#include "cli/cli_command.h"
#include "cli/settings_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace trovik::cli {

// What program and verify put into the chip or compare it with: the
// template patched with the settings (--settings, --set, --template), or,
// with --image, an image as it is (a backup, a read-back, an OUTPUT.HEX made
// earlier).
struct ImageSourceOptions {
    SettingsOptions settings;
    std::string imagePath;

    void AddTo(CLI::App& command, const std::string& imageHelp);

    // The choice the options make, with the settings read; reports a
    // problem and returns nullopt (bad usage or settings).
    std::optional<ImageChoice> Choice(CliContext& context) const;

private:
    CLI::Option* settingsFileOption_ = nullptr;
    CLI::Option* overridesOption_ = nullptr;
    CLI::Option* templateOption_ = nullptr;
};

}  // namespace trovik::cli
