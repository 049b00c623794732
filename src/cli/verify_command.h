#pragma once

#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "cli/port_options.h"
#include "cli/image_source.h"

namespace trovik::cli {

// trovik-cli verify: whether the chip holds exactly the image program
// would write, and where it does not; nothing is written to the chip.
class VerifyCommand : public Command {
public:
    // `stopRequested`, when given, is asked between words besides Ctrl-C;
    // `ports` replaces the machine's ports and sleeps (tests).
    explicit VerifyCommand(std::function<bool()> stopRequested = {}, PortsInstead ports = {})
        : stopRequested_(std::move(stopRequested)), instead_(ports) {}

    CLI::App* Register(CLI::App& app) override;
    int Run(CliContext& context) override;

private:
    ImageSourceOptions source_;
    PortOptions ports_;
    std::function<bool()> stopRequested_;
    PortsInstead instead_;
};

}  // namespace trovik::cli
