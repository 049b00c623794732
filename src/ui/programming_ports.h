#pragma once

// The serial ports "Program PIC" opens: the machine's own, or the simulated
// chip that TROVIK_SIMULATED_PORT names, behind every port of the list.

#include <memory>
#include <string>

#include "actions/job.h"
#include "files/file_access.h"

// The machine's ports with what the machine knows of them (the adapter
// behind each, the settle times probe measured), or the simulated chip
// TROVIK_SIMULATED_PORT names behind every one of them.
std::unique_ptr<trovik::MachinePorts> MakeProgrammingPorts(trovik::FileAccess& files);

// What a name of the port list opens, for its tip: "/dev/ttyS0", or "a
// simulated chip (sim)".
std::string PortDevice(const trovik::PortEnvironment& ports, const std::string& portName);
// The same for the whole list, in a line of the help.
std::string PortSummary(const trovik::PortEnvironment& ports);

#include <chrono>
#include <optional>
#include <vector>

#include "platform/port_list.h"

// An entry of the window's port list after COM1 to COM8: another port of
// this machine.
struct PortListEntry {
    std::string port;    // what it opens: the stable name where there is one
    std::string label;   // "ttyUSB0 — FT232R USB UART (by-id: usb-FTDI_...)"
    std::string device;  // the device behind it, for the tip
};
// The ports of a listing that COM1 to COM8 do not already reach, in the
// listing's order; an FT232R with a serial number a second time right
// after itself, in its fast bit-bang mode ("ftdi:A50285BI").
std::vector<PortListEntry> OtherPortEntries(const trovik::PortListResult& listing);

// The progress box's line: "Programming word 12 of 1024; 3 written so
// far; about 6:20 left." The time left is shown when known.
std::string ProgressText(const std::string& doing, const trovik::JobProgress& progress);
