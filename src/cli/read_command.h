#pragma once

#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "cli/port_options.h"

namespace trovik::cli {

inline constexpr const char* kReadFileName = "READ.HEX";

// trovik-cli read: what a chip holds, written as an image in the
// template's geometry; nothing is written to the chip.
class ReadCommand : public Command {
public:
    // `stopRequested`, when given, is asked between words besides Ctrl-C;
    // `ports` replaces the machine's ports and sleeps (tests).
    explicit ReadCommand(std::function<bool()> stopRequested = {}, PortsInstead ports = {})
        : stopRequested_(std::move(stopRequested)), instead_(ports) {}

    CLI::App* Register(CLI::App& app) override;
    int Run(CliContext& context) override;

private:
    PortOptions ports_;
    std::string outputPath_;
    bool anyChip_ = false;
    std::function<bool()> stopRequested_;
    PortsInstead instead_;
};

}  // namespace trovik::cli
