#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/tracker_settings.h"
#include "settings_file/settings_file.h"

namespace CLI { class App; }

namespace trovik::cli {

struct CliContext;

// The options --settings, --set and --template, shared by the commands
// that build an image.
struct SettingsOptions {
    std::string settingsFile;
    std::vector<std::string> overrides;
    std::string templatePath;

    void AddTo(CLI::App& command, bool withTemplate = true);
    // Reads the settings file and applies the overrides; reports a problem
    // on the error stream and returns nullopt.
    std::optional<TrackerSettings> Load(CliContext& context) const;
};

}  // namespace trovik::cli
