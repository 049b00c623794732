#pragma once

#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "cli/image_source.h"
#include "cli/port_options.h"

namespace trovik::cli {

// trovik-cli program: "Program PIC" from the terminal, on a real port or a
// simulated chip, with an optional line trace. What the chip held is saved
// as a backup first; --image programs an image as it is, which restores a
// backup. A signal stops the run after the operation under way and leaves
// the lines safe.
class ProgramCommand : public Command {
public:
    // `stopRequested`, when given, is asked between operations besides
    // the signals; tests stop a run with it. `ports` replaces the machine's
    // ports and sleeps (tests).
    explicit ProgramCommand(std::function<bool()> stopRequested = {}, PortsInstead ports = {})
        : stopRequested_(std::move(stopRequested)), instead_(ports) {}

    CLI::App* Register(CLI::App& app) override;
    int Run(CliContext& context) override;

private:
    ImageSourceOptions source_;
    PortOptions ports_;
    std::string backupPath_;
    bool noBackup_ = false;
    bool anyChip_ = false;
    std::string configurationWord_;  // --configuration-word as given
    std::function<bool()> stopRequested_;
    PortsInstead instead_;
};

}  // namespace trovik::cli
