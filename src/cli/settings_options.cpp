/*
 * Adds the options that choose a settings file, setting overrides and a template to a subcommand,
 * and loads the settings they name. Load passes the file and the --set overrides to
 * ReadSettingsFile and turns a failure into an error message.
 */
#include "cli/settings_options.h"

#include <CLI/CLI.hpp>

#include "cli/cli_command.h"
#include "image/hex_image.h"

namespace trovik::cli {

void SettingsOptions::AddTo(CLI::App& command, bool withTemplate) {
    command.add_option("--settings", settingsFile, "Settings file (TOML); see 'trovik-cli defaults'")
        ->type_name("FILE");
    command.add_option("--set", overrides,
                       "Override one setting, the value as typed into the window's box "
                       "(e.g. configuration1.ssid=5); may be repeated")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    if (withTemplate) {
        // The default template path is set only for commands that take --template; the others
        // leave templatePath empty.
        templatePath = kTemplateFileName;
        command.add_option("--template", templatePath, std::string("Firmware template (default ") + kTemplateFileName + ")")
            ->type_name("PATH");
    }
}

std::optional<TrackerSettings> SettingsOptions::Load(CliContext& context) const {
    SettingsLoadResult loaded = ReadSettingsFile(context.files, settingsFile, overrides);
    if (!loaded.settings) {
        ReportError(context, loaded.error);
        return std::nullopt;
    }
    return loaded.settings;
}

}  // namespace trovik::cli
