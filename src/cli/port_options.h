#pragma once

#include <string>

#include "cli/cli_command.h"
#include "settings/tracker_settings.h"

namespace CLI { class App; }

namespace trovik::cli {

// --port and --trace, for every command that talks to a chip.
struct PortOptions {
    std::string port;
    std::string tracePath;

    enum class PortNeeded { Required, OrComPortIndex };
    void AddTo(CLI::App& command, PortNeeded needed);
    // The port to talk to: --port when given, else the one the settings
    // name (their port, or the COMn name that comPortIndex selects).
    // Reports and returns an empty name when there is none.
    std::string Chosen(CliContext& context, const TrackerSettings& settings) const;
};

}  // namespace trovik::cli
