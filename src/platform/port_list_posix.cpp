/*
 * Builds the machine's serial port list on POSIX systems from the tty class folder in sysfs,
 * reading only attribute files and links. ListSerialPorts first collects the /dev/serial/by-id
 * links with the tty name each resolves to. It then walks every tty entry that has a device link
 * and describes it as a built-in UART, as a USB adapter found by climbing to the folder with a
 * vendor id, or as a plain serial port. The list is sorted with numeric suffixes compared as
 * numbers.
 */
#include "platform/port_list.h"

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <optional>

#include "platform/serial_ports.h"
#include "settings/tracker_settings.h"

namespace trovik {
namespace fs = std::filesystem;

namespace {

// Reads the first line of a sysfs attribute without trailing spaces or line ends; a file that
// cannot be read yields an empty string.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Turns the numeric UART type into a chip name by indexing the table, so "4" gives "16550A". A
// number past the table gives "type 14" and so on, and text stoi cannot read gives an empty name,
// which the caller leaves out.
std::string UartName(const std::string& type) {
    static const char* const kNames[] = {"unknown", "8250", "16450", "16550", "16550A", "Cirrus", "16650",
                                         "16650V2", "16750", "Startech", "16C950", "16654", "16850", "RSA"};
    int value = -1;
    try {
        value = std::stoi(type);
    } catch (const std::exception&) {
        return {};
    }
    if (value >= 0 && value < static_cast<int>(std::size(kNames))) return kNames[value];
    return "type " + type;
}

// The USB device a tty belongs to: the nearest folder above it with a
// vendor id.
std::optional<fs::path> UsbDeviceOf(const fs::path& device) {
    // Climbs one folder at a time from the resolved device path; reaching the root without a
    // vendor id gives nullopt.
    for (fs::path p = device; p.has_relative_path() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "idVendor")) return p;
    return std::nullopt;
}

}  // namespace

PortListResult ListSerialPorts(const std::string& sysClassTty, const std::string& devDir) {
    PortListResult result;
    std::error_code error;
    // An unreadable tty folder makes the whole list fail, with the system's message in error.
    fs::directory_iterator entries(sysClassTty, error);
    if (error) {
        result.error = "the system's list of serial ports (" + sysClassTty + ") cannot be read: " + error.message();
        return result;
    }
    // Stable names first, to attach them to their devices.
    std::vector<std::pair<fs::path, std::string>> byId;  // target, link
    // A missing by-id folder leaves this loop empty and every port without stable names. Each
    // link's target is made absolute and normalized, and only its last part, such as ttyUSB0, is
    // kept for matching below.
    for (fs::directory_iterator it(fs::path(devDir) / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        fs::path target = fs::read_symlink(it->path(), ignored);
        if (target.is_relative()) target = it->path().parent_path() / target;
        byId.emplace_back(target.lexically_normal().filename(), it->path().string());
    }

    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        const fs::path deviceLink = entry.path() / "device";
        if (!fs::exists(deviceLink, ignored)) continue;  // virtual consoles, ptmx and the like
        const fs::path device = fs::canonical(deviceLink, ignored);

        SerialPortInfo port;
        port.device = (fs::path(devDir) / name).string();
        port.driver = fs::read_symlink(deviceLink / "driver", ignored).filename().string();
        if (port.driver == "port") port.driver.clear();  // the serial core's generic driver says nothing
        // For a ttyS device the COM name is whichever COMn name DevicePathForPortName maps to this
        // tty, so ttyS0 gets COM1.
        if (name.rfind("ttyS", 0) == 0) {
            const std::string type = ReadAttribute(entry.path() / "type");
            if (type == "0") continue;  // a placeholder with no UART behind it
            for (int i = 0; i < kComPortCount; ++i)
                if (fs::path(DevicePathForPortName(ComPortName(i))).filename() == name) port.comName = ComPortName(i);
            const std::string uart = UartName(type);
            port.description = "built-in serial port" + (uart.empty() ? "" : ", " + uart + " UART");
            port.product = "built-in serial port";
        } else if (auto usb = UsbDeviceOf(device)) {
            // The USB device's attributes make a description such as "USB serial adapter: FTDI
            // FT232R USB UART (0403:6001)", with "unnamed" when neither manufacturer nor product
            // is given.
            const std::string vendor = ReadAttribute(*usb / "idVendor");
            const std::string product = ReadAttribute(*usb / "idProduct");
            std::string text = ReadAttribute(*usb / "manufacturer");
            const std::string productName = ReadAttribute(*usb / "product");
            port.product = productName;
            if (!productName.empty()) text += (text.empty() ? "" : " ") + productName;
            port.description = "USB serial adapter: " + (text.empty() ? std::string("unnamed") : text) + " (" + vendor +
                               ":" + product + ")";
            const std::string serial = ReadAttribute(*usb / "serial");
            if (!serial.empty()) port.description += ", serial number " + serial;
            port.usbId = vendor + ":" + product;
            port.serialNumber = serial;
            port.usbRelease = ReadAttribute(*usb / "bcdDevice");
        } else {
            port.description = "serial port";
        }
        for (const auto& [target, link] : byId)
            if (target == name) port.stableNames.push_back(link);
        std::sort(port.stableNames.begin(), port.stableNames.end());
        result.ports.push_back(std::move(port));
    }
    // ttyS2 before ttyS10.
    auto key = [](const std::string& d) {
        // Splits a path into the text before its trailing digits and their value: /dev/ttyS10
        // gives (/dev/ttyS, 10) and /dev/ttyS2 gives (/dev/ttyS, 2), so ttyS2 sorts first. A path
        // with no trailing digits gets 0.
        std::size_t digits = d.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(d[digits - 1]))) --digits;
        return std::make_pair(d.substr(0, digits), d.size() - digits == 0 ? 0 : std::stoul(d.substr(digits)));
    };
    std::sort(result.ports.begin(), result.ports.end(),
              [&](const SerialPortInfo& a, const SerialPortInfo& b) { return key(a.device) < key(b.device); });
    result.ok = true;
    return result;
}

}  // namespace trovik
