#include "ui/programming_ports.h"

#include <cstdlib>

#include "platform/serial_ports.h"

std::unique_ptr<trovik::PortEnvironment> MakeProgrammingPorts(trovik::PortFactory& machinePorts,
                                                              trovik::FileAccess& files) {
    const char* simName = std::getenv("TROVIK_SIMULATED_PORT");
    return std::make_unique<trovik::PortEnvironment>(machinePorts, files, simName != nullptr ? simName : "");
}

std::string PortDevice(const trovik::PortEnvironment& ports, const std::string& portName) {
    if (ports.Simulated(portName)) return "a simulated chip (" + ports.Target(portName) + ")";
    return trovik::DevicePathForPortName(portName);
}

std::string PortSummary(const trovik::PortEnvironment& ports) {
    if (!ports.SimulateEvery().empty())
        return "Every port opens a simulated chip (" + ports.SimulateEvery() +
               "), as TROVIK_SIMULATED_PORT asks; no serial port is used.";
    return "COM1 to COM8 open " + PortDevice(ports, "COM1") + " to " + PortDevice(ports, "COM8") + ".";
}
