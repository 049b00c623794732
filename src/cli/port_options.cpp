#include "cli/port_options.h"

#include <CLI/CLI.hpp>

#include "settings/tracker_settings.h"

namespace trovik::cli {
namespace {

const char* const kPortHelp =
#ifdef _WIN32
    "Serial port: a COM port such as COM3 or COM12 (trovik-cli ports lists them), "
#else
    "Serial port: COM1 to COM8 (/dev/ttyS0 to /dev/ttyS7), a device such as /dev/ttyUSB0, "
#endif
    "or a simulated chip: sim, or sim: with options separated by commas: absent, "
    "fail-at=N, image=FILE, realtime";

}  // namespace

void PortOptions::AddTo(CLI::App& command, PortNeeded needed) {
    if (needed == PortNeeded::Required) {
        command.add_option("--port", port, kPortHelp)->type_name("NAME")->required();
    } else {
        command.add_option("--port", port, std::string(kPortHelp) + ". Default: the settings' port, or the one comPortIndex selects")
            ->type_name("NAME");
    }
    command.add_option("--trace", tracePath, "Write every port operation to FILE, one per line")->type_name("FILE");
}

std::string PortOptions::Chosen(CliContext& context, const TrackerSettings& settings) const {
    if (!port.empty()) return port;
    const PortChoice choice = ChosenPort(settings);
    if (choice.name.empty()) ReportError(context, choice.error);
    return choice.name;
}

}  // namespace trovik::cli
