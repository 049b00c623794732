/*
 * Turns the machine's port information into what the dialog shows. It creates the ports object,
 * with simulation taken from an environment variable. It describes in one line what a port name
 * opens and builds the port list's entries after COM1 to COM8. It also writes the progress line
 * for a run on the chip. The functions keep no state; each works only from the environment,
 * listing or progress it is given.
 */
#include "ui/programming_ports.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ftdi_port.h"
#include "platform/port_adapter.h"
#include "platform/serial_ports.h"
#include "settings/tracker_settings.h"
#include "text/time_text.h"

std::unique_ptr<trovik::MachinePorts> MakeProgrammingPorts(trovik::FileAccess& files) {
    // An unset TROVIK_SIMULATED_PORT is passed on as an empty name.
    const char* simName = std::getenv("TROVIK_SIMULATED_PORT");
    return std::make_unique<trovik::MachinePorts>(files, simName != nullptr ? simName : "");
}

std::string PortDevice(const trovik::PortEnvironment& ports, const std::string& portName) {
    // A simulated port is described by its target; any other port by the device path its name maps
    // to.
    if (ports.Simulated(portName)) return "a simulated chip (" + ports.Target(portName) + ")";
    return trovik::DevicePathForPortName(portName);
}

std::string PortSummary(const trovik::PortEnvironment& ports) {
    // A non-empty SimulateEvery covers every port, so only it is reported.
    if (!ports.SimulateEvery().empty())
        return "Every port opens a simulated chip (" + ports.SimulateEvery() +
               "), as TROVIK_SIMULATED_PORT asks; no serial port is used.";
    // Only the two ends of the fixed range are described, e.g. "COM1 to COM8 open <path of COM1>
    // to <path of COM8>."
    return "COM1 to COM8 open " + PortDevice(ports, "COM1") + " to " + PortDevice(ports, "COM8") + ".";
}

namespace {

std::string BaseName(const std::string& path) {
    // Both separators count, so Windows and POSIX paths work. A path with no separator is returned
    // whole, and one ending in a separator gives "".
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Each listed port gives one entry, or two when it has an FT232R fast-mode name and that mode is
// built. Ports whose COM name is in kComPortNames give none.
std::vector<PortListEntry> OtherPortEntries(const trovik::PortListResult& listing) {
    std::vector<PortListEntry> entries;
    for (const trovik::SerialPortInfo& info : listing.ports) {
        if (!info.comName.empty() &&
            std::find(trovik::kComPortNames.begin(), trovik::kComPortNames.end(), info.comName) !=
                trovik::kComPortNames.end())
            continue;  // COM1 to COM8 stand at the top already
        PortListEntry entry;
        // A port without a COM name is labelled by its device's last path part; for example
        // "/dev/ttyUSB0" shows as "ttyUSB0".
        const std::string shown = info.comName.empty() ? BaseName(info.device) : info.comName;
        // What the entry opens: the first stable name if any, else the COM name, else the raw
        // device path.
        entry.port = !info.stableNames.empty() ? info.stableNames.front()
                     : !info.comName.empty()   ? info.comName
                                               : info.device;
        entry.device = info.device;
        entry.label = shown;
        if (!info.product.empty()) entry.label += " \xE2\x80\x94 " + info.product;  // an em dash
        if (!info.stableNames.empty()) entry.label += " (by-id: " + BaseName(info.stableNames.front()) + ")";
        entries.push_back(entry);
        // The fast entry starts as a copy of the plain entry just pushed and overrides its port,
        // label and device. The plain entry stays in the list, ahead of it.
        if (const std::string fast = trovik::FtdiFastModeName(info); !fast.empty() && trovik::FtdiFastModeBuilt()) {
            entry.port = fast;
            entry.label = shown + " \xE2\x80\x94 fast bit-bang mode, untried (" + fast + ")";
            entry.device = "the FT232R " + info.serialNumber + " (" + info.device +
                           ") driven in synchronous bit-bang mode through libusb";
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::string ProgressText(const std::string& doing, const trovik::JobProgress& progress) {
    // For example, done 4 of total 10 while "Programming" with 3 written gives "Programming word 5
    // of 10; 3 written so far." The min holds the count at total once done reaches it, so done 10
    // shows "word 10 of 10".
    std::string line = (progress.readingFirst ? std::string("Reading") : doing) + " word " +
                       std::to_string(std::min(progress.done + 1, progress.total)) + " of " +
                       std::to_string(progress.total);
    // While reading first, the line reads "Reading word 5 of 10 before programming", and the
    // written count is left out.
    if (progress.readingFirst)
        line += " before programming";
    else if (doing == "Programming")
        line += "; " + std::to_string(progress.written) + " written so far";
    if (progress.left) line += "; about " + trovik::MinutesSeconds(*progress.left) + " left";
    return line + ".";
}
