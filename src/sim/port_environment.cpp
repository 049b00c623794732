/*
 * Sends every port request through Target: with simulateEvery empty a name reaches the
 * SimPortFactory unchanged, otherwise every name becomes simulateEvery. The Router that Ports
 * hands out records each name before opening it, so LastPortAsked shows the name asked for, not
 * the one opened.
 */
#include "sim/port_environment.h"

namespace trovik {

// Remembers the name asked for and opens what it stands for.
class PortEnvironment::Router : public PortFactory {
public:
    explicit Router(PortEnvironment& owner) : owner_(owner) {}
    PortOpenResult Open(const std::string& name) override {
        owner_.lastPortAsked_ = name;
        return owner_.sim_.Open(owner_.Target(name));
    }

private:
    PortEnvironment& owner_;
};

PortEnvironment::PortEnvironment(PortFactory& machinePorts, FileAccess& files, std::string simulateEvery)
    : sim_(machinePorts, files), simulateEvery_(std::move(simulateEvery)), router_(std::make_unique<Router>(*this)) {}

PortEnvironment::PortEnvironment(FileAccess& files, std::string simulateEvery)
    : sim_(files), simulateEvery_(std::move(simulateEvery)), router_(std::make_unique<Router>(*this)) {}

PortEnvironment::~PortEnvironment() = default;

PortFactory& PortEnvironment::Ports() { return *router_; }

Sleeper& PortEnvironment::SleeperFor(const std::string& name, Sleeper& real) {
    return sim_.SleeperFor(Target(name), real);
}

std::string PortEnvironment::Target(const std::string& name) const {
    // Example: with simulateEvery "sim:realtime", a request for COM3 opens, sleeps on and looks up
    // the chip of "sim:realtime".
    return simulateEvery_.empty() ? name : simulateEvery_;
}

std::shared_ptr<SimulatedChip> PortEnvironment::Chip(const std::string& name) const { return sim_.Chip(Target(name)); }

}  // namespace trovik
