/*
 * Every port a run opens goes through one Router, which records the name asked for, opens the
 * target and attaches that port's settle time. TimingFor builds the timing in layers: what the
 * adapter's kind is known to need, then probe's measurements looked up by adapter id, then a
 * session's override. AdapterOf tells simulated, FTDI and machine ports apart by name, and falls
 * back to the machine's identify function. The estimates call TimingFor too, so they use the
 * timing an open would use.
 */
#include "actions/port_environment.h"

#include "programmer/ftdi_bitbang_port.h"
#include "actions/run_estimate.h"
#include "platform/port_adapter.h"
#include "platform/serial_ports.h"

namespace trovik {

// Remembers the name asked for and opens what it stands for, with the
// settle time it needs.
class PortEnvironment::Router : public PortFactory {
public:
    explicit Router(PortEnvironment& owner) : owner_(owner) {}
    PortOpenResult Open(const std::string& name) override {
        // Recorded before anything can fail, so LastPortAsked holds the name even when the open
        // fails.
        owner_.lastPortAsked_ = name;
        // Looked up first (the system's port list, probe's file): nothing
        // that may fail or take time happens while the port is open and
        // outside the session that keeps its lines safe.
        const PortTiming timing = owner_.TimingFor(name);
        // Timing and open both go through Target, so with simulateEvery set they concern the same
        // simulated chip; a failed result is passed on without a settle.
        PortOpenResult opened = owner_.sim_.Open(owner_.Target(name));
        if (opened.port) opened.settle = timing.settle;
        return opened;
    }

private:
    PortEnvironment& owner_;
};

// router_ keeps a reference to this environment, so every factory from Ports() is only usable
// while the environment lives.
PortEnvironment::PortEnvironment(PortFactory& machinePorts, FileAccess& files, std::string simulateEvery)
    : sim_(machinePorts, files),
      files_(files),
      simulateEvery_(std::move(simulateEvery)),
      router_(std::make_unique<Router>(*this)) {}

PortEnvironment::PortEnvironment(FileAccess& files, std::string simulateEvery)
    : sim_(files), files_(files), simulateEvery_(std::move(simulateEvery)), router_(std::make_unique<Router>(*this)) {}

PortEnvironment::~PortEnvironment() = default;

PortFactory& PortEnvironment::Ports() { return *router_; }

Sleeper& PortEnvironment::SleeperFor(const std::string& name, Sleeper& real) {
    return sim_.SleeperFor(Target(name), real);
}

// A set simulateEvery replaces every name, machine port names included.
std::string PortEnvironment::Target(const std::string& name) const {
    return simulateEvery_.empty() ? name : simulateEvery_;
}

std::shared_ptr<SimulatedChip> PortEnvironment::Chip(const std::string& name) const { return sim_.Chip(Target(name)); }

PortAdapter PortEnvironment::AdapterOf(const std::string& name) const {
    const std::string target = Target(name);
    PortAdapter adapter;
    // A simulated name that does not parse gives a default adapter with no id, so no measured
    // timing can apply to it.
    if (IsSimPortName(target)) {
        const SimPortNameResult parsed = ParseSimPortName(target);
        if (!parsed.options) return adapter;
        const SimulatedAdapter& simulated = parsed.options->adapter;
        switch (simulated.kind) {
            // A built-in port returns here, before the id step, so any serial in its name is never
            // used.
            case SimulatedAdapter::Kind::None:
                adapter.kind = PortAdapter::Kind::BuiltIn;
                adapter.description = "a simulated built-in serial port";
                return adapter;
            case SimulatedAdapter::Kind::Fresh:
            case SimulatedAdapter::Kind::Cached:
                adapter.kind = PortAdapter::Kind::Usb;
                adapter.reads =
                    simulated.kind == SimulatedAdapter::Kind::Fresh ? StatusReads::Fresh : StatusReads::Cached;
                adapter.costs = PortTimings{simulated.lineChange, simulated.statusRead, {}, {}};
                adapter.description = "a simulated USB serial adapter";
                break;
            case SimulatedAdapter::Kind::BitBang:
                adapter.kind = PortAdapter::Kind::BitBang;
                adapter.description = "a simulated FT232R in bit-bang mode";
                break;
        }
        // The "simulated " prefix keeps a simulated adapter's measurements under a different key
        // from a real adapter with the same serial.
        if (!simulated.serial.empty()) adapter.id = "simulated " + simulated.serial;
        return adapter;
    }
    if (IsFtdiPortName(target)) {
        adapter.kind = PortAdapter::Kind::BitBang;
        adapter.description = "an FT232R in bit-bang mode";
        adapter.id = target;
        return adapter;
    }
    // Used only when machine knowledge was given and it recognises the name.
    if (machine_.identify)
        if (std::optional<PortAdapter> known = machine_.identify(target)) return *known;
    return adapter;
}

MeasuredTimings PortEnvironment::ReadMeasured(std::vector<std::string>* notes) const {
    // A missing or unreadable file gives no measurements and no note; only malformed lines produce
    // notes. The read is capped at 1 << 20 = 1048576 bytes.
    if (machine_.timingsFile.empty()) return {};
    const FileAccess::ReadResult read = files_.ReadFile(machine_.timingsFile, 1 << 20);
    if (!read.ok) return {};
    std::vector<std::string> problems;
    MeasuredTimings timings = ParseMeasuredTimings(read.bytes, &problems);
    if (notes)
        for (const std::string& problem : problems)
            notes->push_back(machine_.timingsFile + ", " + problem + "; that line is passed over.");
    return timings;
}

PortTiming PortEnvironment::TimingFor(const std::string& name) const {
    const PortAdapter adapter = AdapterOf(name);
    PortTiming timing = KnownPortTiming(adapter);
    // Measurements are keyed by adapter id, so an adapter without one always keeps its kind's
    // known timing.
    if (!adapter.id.empty()) {
        const MeasuredTimings measured = ReadMeasured(&timing.notes);
        if (const auto found = measured.find(adapter.id); found != measured.end()) {
            // The measured settle replaces the known one for every kind of adapter.
            timing.settle = found->second.settle;
            if (!timing.takesSequences) {  // a transfer's cost is no line change's
                timing.costs.lineChange = found->second.lineChange;
                timing.costs.ctsRead = found->second.ctsRead;
            }
            timing.source = "trovik-cli probe measured it on this adapter";
        }
    }
    // Applied last, so an override beats both the known and the measured settle.
    if (settleOverride_) {
        timing.settle = *settleOverride_;
        timing.source = "it was asked for";
    }
    return timing;
}

std::string PortEnvironment::Remember(const std::string& name, const MeasuredTiming& measured) {
    const PortAdapter adapter = AdapterOf(name);
    // Checked before the file is touched: first the adapter's id, then the timings file; an empty
    // string means it was kept.
    if (adapter.id.empty())
        return "the adapter on " + name + " has no serial number or model to remember it by";
    if (machine_.timingsFile.empty()) return "there is no configuration folder to keep it in";
    // Under a lock, and replaced in one step: probes running at once each
    // keep their adapter, and the user's other lines stay.
    const FileAccess::WriteResult written = files_.UpdateFile(
        machine_.timingsFile, [&](const std::string& text) { return UpdateMeasuredTimings(text, adapter.id, measured); });
    if (written.failure) return machine_.timingsFile + " could not be written: " + *written.failure;
    return {};
}

RunEstimate PortEnvironment::EstimateProgramming(const std::string& name, const ChipWords& words,
                                                 bool readFirst) const {
    // TimingFor runs once, and the same timing is both stored and used for the count, so duration
    // and timing describe one choice.
    RunEstimate estimate{{}, TimingFor(name)};
    estimate.duration =
        EstimateRunDuration(CountProgrammingRun(words, readFirst, false, estimate.timing), estimate.timing);
    return estimate;
}

RunEstimate PortEnvironment::EstimateReading(const std::string& name) const {
    RunEstimate estimate{{}, TimingFor(name)};
    estimate.duration = EstimateRunDuration(CountReadingRun(estimate.timing), estimate.timing);
    return estimate;
}

MachinePorts::MachinePorts(FileAccess& files, std::string simulateEvery)
    : system_(std::make_unique<SystemPortFactory>()), environment_(*system_, files, std::move(simulateEvery)) {
    environment_.SetMachineKnowledge(
        {[](const std::string& name) { return IdentifyPortAdapter(name); }, MeasuredTimingsPath()});
}

}  // namespace trovik
