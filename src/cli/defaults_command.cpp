/*
 * Implements the defaults command. It prints a default-constructed TrackerSettings as a commented
 * settings file on standard output, for a user to edit and give to 'export --settings'.
 */
#include "cli/defaults_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "settings_file/settings_file.h"

namespace trovik::cli {

CLI::App* DefaultsCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand("defaults", "Print the default settings as a settings file to edit");
    command->footer("Every setting with what it means and its limits: 'trovik-cli defaults > my.toml', edit it, then "
                    "'trovik-cli export --settings my.toml'.\n\n" +
                    ExitCodesText({{"0", "printed"}, {"2", "bad usage"}, {"3", "standard output cannot be written"}}));
    return command;
}

int DefaultsCommand::Run(CliContext& context) {
    // The true asks for every setting to be described with its meaning and limits.
    context.out << WriteSettingsFile(TrackerSettings(), true);
    return kExitOk;
}

}  // namespace trovik::cli
