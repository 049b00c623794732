#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/cli_command.h"
#include "actions/job.h"

namespace CLI { class App; }

namespace trovik::cli {

// --port, --trace and --settle, for every command that talks to a chip.
struct PortOptions {
    std::string port;
    std::string tracePath;
    std::string settleText;  // --settle as given
    // --settle as a time, once Check has read it.
    std::optional<std::chrono::microseconds> settle;

    enum class PortNeeded { Required, OrComPortIndex };
    enum class Settle { Offered, NotOffered };
    void AddTo(CLI::App& command, PortNeeded needed, Settle settleOption = Settle::Offered);
    // Reads --settle; reports and returns false when it is not a time.
    bool Check(CliContext& context);
    // The port the options ask for (none named: the settings choose), with
    // the trace titled after the command ("trovik-cli program").
    PortRequest Request(const std::string& commandName) const;
};


// A word as the user gives it in hex ("0x3FF2", "3ff2"), up to 0x3FFF.
std::optional<std::uint16_t> ParseWord(const std::string& text);

}  // namespace trovik::cli
