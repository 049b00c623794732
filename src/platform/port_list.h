#pragma once

#include <string>
#include <vector>

namespace trovik {

// A serial port of this machine as the system describes it.
struct SerialPortInfo {
    std::string device;                // /dev/ttyUSB0; on Windows the driver's device, \Device\VCP0
    std::string comName;               // "COM1" for /dev/ttyS0 and so on to COM8, else empty; on Windows
                                       // every port's name
    std::string description;           // "USB serial adapter: FTDI FT232R USB UART (0403:6001)"
    std::string product;               // what the adapter calls itself: "FT232R USB UART"; may be empty
    std::string driver;                // ftdi_sio, cp210x, ...
    std::vector<std::string> stableNames;  // /dev/serial/by-id/... links to it
    // For a USB adapter: "0403:6001", its serial number (may be empty) and
    // its device release ("0600" for an FT232R).
    std::string usbId{};
    std::string serialNumber{};
    std::string usbRelease{};
};

struct PortListResult {
    bool ok = false;
    std::vector<SerialPortInfo> ports;  // sorted by device; on Windows by COM number
    std::string error;
};

#ifdef _WIN32
// Where every serial port driver enters its ports: one value a port, the
// driver's device name holding the COM name.
inline constexpr const char* kSerialCommKey = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Lists the COM ports from that registry key (tests name a key of their
// own), without opening any. No key means no ports: Windows makes it with
// the first port.
PortListResult ListSerialPorts(const std::string& registryKey = kSerialCommKey);

// The device instance ID of the device that Windows gave a COM name
// ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"): what Windows knows the
// adapter by when it gives it its COM number. Empty when no device present
// has that name (a port of a driver that makes no device of its own).
std::string PortDeviceInstanceId(const std::string& comName);
#else
// Lists serial ports from the system's device tree (sysfs on Linux) and
// the /dev/serial/by-id links, without opening any device: opening a port
// can change its lines, and a built-in port may be the machine's console.
// Built-in UARTs that the system found no hardware for are left out.
PortListResult ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty", const std::string& devDir = "/dev");
#endif

}  // namespace trovik
