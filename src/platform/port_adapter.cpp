/*
 * Finds the adapter behind a serial port name by matching the name against the ports the system
 * lists, and turns the match into a PortAdapter with its kind, driver, description and an
 * identifying id. It also makes the "ftdi:" name for an FT232R, and the per-user folder and the
 * file where measured timings are kept.
 */
#include "platform/port_adapter.h"

#include <cstdlib>
#include <filesystem>

#include "platform/serial_ports.h"
#include "programmer/ftdi_bitbang_port.h"

namespace trovik {
namespace fs = std::filesystem;

// A port without a USB id counts as built in; a USB one is identified by "usb " and its
// vendor:product id, followed by the serial number when there is one.
PortAdapter AdapterOf(const SerialPortInfo& port) {
    PortAdapter adapter;
    adapter.driver = port.driver;
    adapter.description = port.description;
    if (port.usbId.empty()) {
        adapter.kind = PortAdapter::Kind::BuiltIn;
        return adapter;
    }
    adapter.kind = PortAdapter::Kind::Usb;
    adapter.id = "usb " + port.usbId + (port.serialNumber.empty() ? std::string() : " " + port.serialNumber);
    return adapter;
}

#ifdef _WIN32
std::optional<PortAdapter> IdentifyPortAdapter(const std::string& name, const std::string& registryKey) {
    const PortListResult list = ListSerialPorts(registryKey);
    if (!list.ok) return std::nullopt;
    auto upper = [](std::string text) {
        for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        return text;
    };
    std::string wanted = upper(name);
    // Names are compared in ASCII upper case with the "\\.\" prefix removed, so "\\.\com3" matches
    // "COM3".
    if (wanted.starts_with("\\\\.\\")) wanted.erase(0, 4);
    for (const SerialPortInfo& port : list.ports) {
        if (upper(port.comName) != wanted) continue;
        PortAdapter adapter;
        // "\Device\VCP0" -> "VCP": the driver's own name for its devices.
        std::string driver = port.device.substr(port.device.rfind('\\') + 1);
        while (!driver.empty() && driver.back() >= '0' && driver.back() <= '9') driver.pop_back();
        adapter.driver = driver;
        adapter.description = port.comName + " (" + port.device + ")";
        // Only a driver named "Serial" counts as built in; every other driver counts as USB.
        adapter.kind = driver == "Serial" ? PortAdapter::Kind::BuiltIn : PortAdapter::Kind::Usb;
        // Windows gives an adapter its COM number by its device instance
        // ID, which carries its serial number where it has one: in another
        // USB socket the same adapter may get another number, and another
        // adapter this one. A built-in port keeps its number.
        const std::string instance =
            adapter.kind == PortAdapter::Kind::Usb ? PortDeviceInstanceId(port.comName) : std::string();
        adapter.id = instance.empty() ? "port " + port.comName : "device " + instance;
        return adapter;
    }
    return std::nullopt;
}
#else
std::optional<PortAdapter> IdentifyPortAdapter(const std::string& name, const std::string& sysClassTty,
                                               const std::string& devDir) {
    const PortListResult list = ListSerialPorts(sysClassTty, devDir);
    if (!list.ok) return std::nullopt;
    const std::string device = DevicePathForPortName(name);
    std::error_code error;
    // If the name cannot be resolved, error is set and only the direct and stable-name matches
    // below can apply.
    const fs::path resolved = fs::weakly_canonical(device, error);
    for (const SerialPortInfo& port : list.ports) {
        // A port matches by its device path, the name as given, its COM name or any of its stable
        // names.
        bool match = port.device == device || port.device == name || (!port.comName.empty() && port.comName == name);
        for (const std::string& stable : port.stableNames) match = match || stable == name || stable == device;
        if (!match && !error) {
            std::error_code ignored;
            // Both paths must resolve without error, so a link and the device it points to count
            // as the same port.
            match = fs::weakly_canonical(port.device, ignored) == resolved && !ignored;
        }
        if (match) return AdapterOf(port);
    }
    return std::nullopt;
}
#endif

std::string FtdiFastModeName(const SerialPortInfo& port) {
    // Only vendor 0403, product 6001, release 0600 counts; without a serial number there is no
    // name, and the result is empty.
    const bool ft232r = port.usbId == "0403:6001" && port.usbRelease == "0600";
    return ft232r && !port.serialNumber.empty() ? "ftdi:" + port.serialNumber : std::string();
}

std::string UserConfigFolder() {
#ifdef _WIN32
    const char* appData = std::getenv("APPDATA");
    // An unset or empty APPDATA gives an empty string, meaning no folder.
    return appData && *appData ? (fs::path(appData) / "Trovik").string() : std::string();
#else
    // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return (fs::path(xdg) / "trovik").string();
    const char* home = std::getenv("HOME");
    return home && *home ? (fs::path(home) / ".config" / "trovik").string() : std::string();
#endif
}

std::string MeasuredTimingsPath() {
    const std::string folder = UserConfigFolder();
    // No folder gives an empty path rather than a bare file name relative to the working
    // directory.
    return folder.empty() ? folder : (fs::path(folder) / kMeasuredTimingsFileName).string();
}

}  // namespace trovik
