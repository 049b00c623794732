#pragma once

#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "cli/port_options.h"

namespace trovik::cli {

// trovik-cli probe: whether the port's lines work and a chip answers
// behind the adapter, and how fast the port is; nothing is programmed.
class ProbeCommand : public Command {
public:
    // `stopRequested`, when given, is asked between steps besides Ctrl-C;
    // `ports` replaces the machine's ports and sleeps (tests).
    explicit ProbeCommand(std::function<bool()> stopRequested = {}, PortsInstead ports = {})
        : stopRequested_(std::move(stopRequested)), instead_(ports) {}

    CLI::App* Register(CLI::App& app) override;
    int Run(CliContext& context) override;

private:
    PortOptions ports_;
    std::function<bool()> stopRequested_;
    PortsInstead instead_;
};

}  // namespace trovik::cli
