#pragma once

#include <sstream>
#include <string>

#include "cli/cli_command.h"
#include "cli/port_options.h"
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

// The ports, the sleeps, the timing and the optional line trace of one
// command: the machine's ports or a simulated chip ("sim..."), the virtual
// clock for simulated ones, the settle time --settle asks for or the port
// needs.
class PortSession {
public:
    PortSession(CliContext& context, const std::string& portName, const PortOptions& options,
                const std::string& commandName, PortOverride override = {});
    PortFactory& Ports();
    Sleeper& Timing();
    PortEnvironment& Environment() { return environment_; }
    // True when the port's sleeps are real ones (a real port, or
    // sim:realtime); only such runs are worth a raised priority.
    bool SleepsForReal() const { return sleeper_ == &systemSleeper_; }
    // Before the port is opened: whether the trace can be written (it is
    // written with its first line); reports and returns false when not.
    bool CheckTrace();
    // Writes the trace when one was asked for; reports and returns false
    // when it could not be written.
    bool Finish();
    // Says on the error stream how long a run will take, when that is
    // more than a minute.
    void AnnounceLongRun(const RunEstimate& estimate, bool upTo);
    // After words that did not read as expected: on a USB adapter whose
    // status reads may lag, how to find the settle time it needs; empty
    // for any other port.
    std::string SettleHint();

private:
    CliContext& context_;
    std::string portName_;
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

// What the timing of a run on a port comes to, for a message: "a line
// change costs about 1 ms there, and each bit read waits 3 ms (its driver
// answers status reads from a copy ...)".
std::string DescribeTiming(const PortTiming& timing);

}  // namespace trovik::cli
