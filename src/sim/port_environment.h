#pragma once

#include <memory>
#include <string>

#include "image/file_access.h"
#include "programmer/serial_port.h"
#include "sim/sim_ports.h"

namespace trovik {

// The ports a run can open and the sleeps that go with them, the same for
// the window and the command line: the machine's own ports, and a simulated
// chip behind every "sim..." name. With `simulateEvery` set (the window's
// TROVIK_SIMULATED_PORT), every name opens that one simulated chip instead,
// so that the window can be tried without hardware.
class PortEnvironment {
public:
    PortEnvironment(PortFactory& machinePorts, FileAccess& files, std::string simulateEvery = {});
    // Only simulated chips: any other name fails to open.
    explicit PortEnvironment(FileAccess& files, std::string simulateEvery = {});
    ~PortEnvironment();
    PortEnvironment(const PortEnvironment&) = delete;
    PortEnvironment& operator=(const PortEnvironment&) = delete;

    PortFactory& Ports();
    // The sleeper for a run on `name`: the virtual clock for a simulated
    // chip, `real` for a machine's port or a "realtime" simulated one.
    Sleeper& SleeperFor(const std::string& name, Sleeper& real);
    // The name a run on `name` opens in the end.
    std::string Target(const std::string& name) const;
    bool Simulated(const std::string& name) const { return IsSimPortName(Target(name)); }
    const std::string& SimulateEvery() const { return simulateEvery_; }

    // For tests and demonstrations: the name the last run asked for, and the
    // simulated chip behind a name, once a run has opened it.
    const std::string& LastPortAsked() const { return lastPortAsked_; }
    std::shared_ptr<SimulatedChip> Chip(const std::string& name) const;
    VirtualClock& Clock() { return sim_.Clock(); }

private:
    class Router;
    SimPortFactory sim_;
    std::string simulateEvery_;
    std::string lastPortAsked_;
    std::unique_ptr<Router> router_;
};

}  // namespace trovik
