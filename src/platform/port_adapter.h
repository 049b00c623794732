#pragma once

#include <optional>
#include <string>

#include "platform/port_list.h"
#include "programmer/port_timing.h"

namespace trovik {

// The adapter behind a port as the machine's port list describes it.
PortAdapter AdapterOf(const SerialPortInfo& port);

// The adapter behind a port name (COM1, a device, a stable name), from the
// machine's port list; nullopt when the list does not have it. Opens
// nothing.
#ifdef _WIN32
// On Windows the list names only each port's driver device ("\Device\Serial0"
// for a built-in port, "\Device\VCP0", "\Device\Silabser0", ... for USB
// adapters): a port of the built-in serial driver reads CTS directly, any
// other is taken to answer from a copy, to be safe; what probe measures is
// kept by a USB adapter's device instance ID, and by the COM name for a
// built-in port or one Windows knows no device for.
std::optional<PortAdapter> IdentifyPortAdapter(const std::string& name, const std::string& registryKey = kSerialCommKey);
#else
std::optional<PortAdapter> IdentifyPortAdapter(const std::string& name, const std::string& sysClassTty = "/sys/class/tty",
                                               const std::string& devDir = "/dev");
#endif

// The port name of an adapter's fast mode, "ftdi:A50285BI", for an FT232R
// with a serial number; empty for any other port.
std::string FtdiFastModeName(const SerialPortInfo& port);

// The user's folder for Trovik's own files: $XDG_CONFIG_HOME/trovik or
// ~/.config/trovik, %APPDATA%\Trovik on Windows; empty when the
// environment names no such place.
std::string UserConfigFolder();

// Where probe keeps what it measured on each adapter: adapters.txt in the
// user's configuration folder; empty when there is none.
std::string MeasuredTimingsPath();

}  // namespace trovik
