#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/settings_options.h"
#include "image/word_table.h"
#include "settings/tracker_settings.h"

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

    struct Loaded {
        TrackerSettings settings;        // the defaults with --image
        ChipWords words;
        std::vector<std::string> notes;  // what the user should know of the image
    };
    // Reads and checks what the options name. On a problem it reports it,
    // ending with `nothingDone` ("Nothing was programmed."), and returns
    // nullopt with the exit code in `exitCode`.
    std::optional<Loaded> Load(CliContext& context, const std::string& nothingDone, int& exitCode) const;

private:
    CLI::Option* settingsFileOption_ = nullptr;
    CLI::Option* overridesOption_ = nullptr;
    CLI::Option* templateOption_ = nullptr;
};

}  // namespace trovik::cli
