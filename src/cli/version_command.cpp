/*
 * Registers the version subcommand with its exit-code footer and prints VersionText for trovik-cli
 * on standard output; Run itself always returns kExitOk.
 */
#include "cli/version_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/version_text.h"
#include "cli/help_format.h"

namespace trovik::cli {

CLI::App* VersionCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand("version", "Print the version, the licence and the template it takes");
    command->footer(ExitCodesText({{"0", "printed"}, {"2", "bad usage"}, {"3", "standard output cannot be written"}}));
    return command;
}

int VersionCommand::Run(CliContext& context) {
    context.out << VersionText("trovik-cli") << '\n';
    return kExitOk;
}

}  // namespace trovik::cli
