#pragma once

#include "cli/cli_command.h"

namespace trovik::cli {

// trovik-cli version: what --version prints, for those who type it as a
// command.
class VersionCommand : public Command {
public:
    CLI::App* Register(CLI::App& app) override;
    int Run(CliContext& context) override;
};

}  // namespace trovik::cli
