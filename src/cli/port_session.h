#pragma once

#include <sstream>
#include <string>

#include "cli/cli_command.h"
#include "platform/serial_ports.h"
#include "platform/timing.h"
#include "programmer/serial_port.h"
#include "sim/line_trace.h"
#include "sim/port_environment.h"

namespace trovik::cli {

// Ports and sleeps a test gives a command in place of the machine's, so
// that a chip can be prepared before the command runs.
struct PortOverride {
    PortFactory* ports = nullptr;
    Sleeper* sleeper = nullptr;
};

// The ports, the sleeps and the optional line trace of one command: the
// machine's ports or a simulated chip ("sim..."), the virtual clock for
// simulated ones.
class PortSession {
public:
    PortSession(CliContext& context, const std::string& portName, const std::string& tracePath,
                const std::string& commandName, PortOverride override = {});
    PortFactory& Ports();
    Sleeper& Timing();
    // True when the port's sleeps are real ones (a real port, or
    // sim:realtime); only such runs are worth a raised priority.
    bool SleepsForReal() const { return sleeper_ == &systemSleeper_; }
    // Writes the trace when one was asked for; reports and returns false
    // when it could not be written.
    bool Finish();

private:
    CliContext& context_;
    std::string tracePath_;
    SystemPortFactory systemPorts_;
    PortEnvironment environment_;
    SystemSleeper systemSleeper_;
    PortFactory* ports_;
    Sleeper* sleeper_;
    std::ostringstream traceText_;
    LineTrace trace_;
    TracingPortFactory tracingPorts_;
    TracingSleeper tracingSleeper_;
};

}  // namespace trovik::cli
