/*
 * Registers and runs the ports subcommand, which lists the machine's serial ports without opening
 * any. Register adds only help text and exit codes. Run asks ListSerialPorts for the list, reading
 * the registry key on Windows or the sysfs and device directories elsewhere, all taken from the
 * command's fields. It then prints one aligned line per port on standard output.
 */
#include "cli/ports_command.h"

#include <algorithm>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/help_format.h"
#include "platform/ftdi_port.h"
#include "platform/port_adapter.h"
#include "platform/port_list.h"

namespace trovik::cli {

CLI::App* PortsCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand("ports", "List this machine's serial ports, opening none of them");
    // The footer's advice differs by platform, and both versions end with the same exit codes.
    command->footer(
#ifdef _WIN32
        "Name a port by its COM name (COM3, COM12). Device Manager shows which adapter\n"
        "each one is, under Ports (COM & LPT).\n\n" +
#else
        "COM1 to COM8 open /dev/ttyS0 to /dev/ttyS7; any other port is named by its\n"
        "device, best by its stable /dev/serial/by-id name. An FT232R adapter with a\n"
        "serial number is listed a second time as ftdi:SERIAL, its fast bit-bang mode.\n\n" +
#endif
        ExitCodesText({{"0", "listed (even when there are none)"},
                       {"2", "bad usage"},
                       {"3", "the system's list of ports cannot be read, or standard output cannot be written"}}));
    return command;
}

int PortsCommand::Run(CliContext& context) {
#ifdef _WIN32
    const PortListResult list = ListSerialPorts(registryKey);
#else
    const PortListResult list = ListSerialPorts(sysClassTty, devDir);
#endif
    // A list that cannot be read is a file problem, exit 3, not a usage one.
    if (!list.ok) {
        ReportError(context, list.error + ".");
        return kExitFile;
    }
    // Finding no ports is still success; a hint is printed instead of an empty output.
    if (list.ports.empty()) {
        context.out << "No serial ports found. A USB serial adapter shows up here once it is plugged in.\n";
        return kExitOk;
    }
#ifdef _WIN32
    // Names are padded to the longest COM name plus two spaces: with COM3 and COM12, COM3 gets
    // three spaces and COM12 two.
    std::size_t width = 0;
    for (const auto& p : list.ports) width = std::max(width, p.comName.size());
    for (const auto& p : list.ports)
        context.out << p.comName << std::string(width - p.comName.size() + 2, ' ') << p.device << "\n";
    return kExitOk;
#else
    // The device path leads here, and every COM name starts two columns past the longest device. A
    // port without a COM name shows a dash padded to four columns.
    std::size_t width = 0;
    for (const auto& p : list.ports) width = std::max(width, p.device.size());
    for (const auto& p : list.ports) {
        context.out << p.device << std::string(width - p.device.size() + 2, ' ')
                    << (p.comName.empty() ? std::string("-   ") : p.comName) << "  " << p.description;
        if (!p.driver.empty()) context.out << " (driver " << p.driver << ")";
        context.out << "\n";
        // Stable names and the fast-mode name each go on their own line, indented eight columns
        // past the device column's width.
        for (const auto& stable : p.stableNames) context.out << std::string(width + 8, ' ') << stable << "\n";
        // The fast-mode name is listed only when FtdiFastModeName gives one and this build has
        // that mode.
        if (const std::string fast = FtdiFastModeName(p); !fast.empty() && FtdiFastModeBuilt())
            context.out << std::string(width + 8, ' ') << fast
                        << "  (the same adapter in its fast bit-bang mode; untried on hardware)\n";
    }
    return kExitOk;
#endif
}

}  // namespace trovik::cli
