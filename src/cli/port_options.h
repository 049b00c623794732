#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/cli_command.h"
#include "settings/tracker_settings.h"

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
    // The port to talk to: --port when given, else the one the settings
    // name (their port, or the COMn name that comPortIndex selects).
    // Reports and returns an empty name when there is none.
    std::string Chosen(CliContext& context, const TrackerSettings& settings) const;
};

// "1.5" (milliseconds, at most three decimals, up to 1000) as a time.
std::optional<std::chrono::microseconds> ParseSettleMs(const std::string& text);

}  // namespace trovik::cli
