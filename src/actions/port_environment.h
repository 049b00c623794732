#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "programmer/word_table.h"
#include "programmer/port_timing.h"
#include "programmer/serial_port.h"
#include "sim/sim_ports.h"

namespace trovik {

// What the machine knows of its ports beyond opening them, handed to a
// PortEnvironment by whoever may ask the system (platform/).
struct MachinePortKnowledge {
    // The adapter behind a port name, as the system describes it; nullopt
    // when it does not know the name.
    std::function<std::optional<PortAdapter>(const std::string& name)> identify;
    // The file probe keeps measured timings in (MeasuredTimings); empty
    // when there is none.
    std::string timingsFile;
};

// How long a run will take on a port, and the timing it will use.
struct RunEstimate {
    std::chrono::nanoseconds duration{0};  // with every word programmed, for a programming run
    PortTiming timing;
};

// The ports a run can open and the sleeps and timing that go with them,
// the same for the window and the command line: the machine's own ports,
// and a simulated chip behind every "sim..." name. With `simulateEvery` set
// (the window's TROVIK_SIMULATED_PORT), every name opens that one simulated
// chip instead, so that the window can be tried without hardware.
//
// Every port it opens comes with the settle time that port needs
// (PortOpenResult::settle), chosen here and only here: asked for
// (SetSettleOverride), else measured by probe for that adapter, else what
// its kind is known to need (KnownPortTiming).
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

    void SetMachineKnowledge(MachinePortKnowledge knowledge) { machine_ = std::move(knowledge); }
    // A settle time for every port, over what is known or measured.
    void SetSettleOverride(std::optional<std::chrono::microseconds> settle) { settleOverride_ = settle; }

    // The adapter behind a name, as far as anything tells.
    PortAdapter AdapterOf(const std::string& name) const;
    // The timing a run on `name` uses.
    PortTiming TimingFor(const std::string& name) const;
    // Keeps what probe measured on the adapter behind `name` for later
    // runs. An empty result when it was kept, else why not (the adapter
    // has nothing to tell it apart, there is no file for it, or the file
    // could not be written).
    std::string Remember(const std::string& name, const MeasuredTiming& measured);
    const std::string& TimingsFile() const { return machine_.timingsFile; }

    // How long a run on `name` will take.
    RunEstimate EstimateProgramming(const std::string& name, const ChipWords& words, bool readFirst) const;
    RunEstimate EstimateReading(const std::string& name) const;

    // For tests and demonstrations: the name the last run asked for, and the
    // simulated chip behind a name, once a run has opened it.
    const std::string& LastPortAsked() const { return lastPortAsked_; }
    std::shared_ptr<SimulatedChip> Chip(const std::string& name) const;
    VirtualClock& Clock() { return sim_.Clock(); }

private:
    class Router;
    // What probe measured; lines passed over go to `notes`.
    MeasuredTimings ReadMeasured(std::vector<std::string>* notes = nullptr) const;

    SimPortFactory sim_;
    FileAccess& files_;
    std::string simulateEvery_;
    std::string lastPortAsked_;
    MachinePortKnowledge machine_;
    std::optional<std::chrono::microseconds> settleOverride_;
    std::unique_ptr<Router> router_;
};

// The machine's own ports, with what the machine knows of them (the
// adapter behind each, the settle times probe measured), and a simulated
// chip behind every "sim..." name, or behind every name when
// `simulateEvery` is set (the window's TROVIK_SIMULATED_PORT).
class MachinePorts {
public:
    explicit MachinePorts(FileAccess& files, std::string simulateEvery = {});
    MachinePorts(const MachinePorts&) = delete;
    MachinePorts& operator=(const MachinePorts&) = delete;
    PortEnvironment& Environment() { return environment_; }

private:
    std::unique_ptr<PortFactory> system_;
    PortEnvironment environment_;
};

// One minute: a run expected to take longer says so before it starts.
inline constexpr std::chrono::seconds kLongRun{60};

}  // namespace trovik
