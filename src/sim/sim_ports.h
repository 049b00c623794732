#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "files/file_access.h"
#include "programmer/serial_port.h"
#include "sim/simulated_chip.h"
#include "sim/virtual_clock.h"

namespace trovik {

// A USB serial adapter between the host and the simulated chip, as far as
// its timing goes. Costs move the virtual clock on (or are real waits for
// "realtime" ports).
struct SimulatedAdapter {
    enum class Kind {
        None,     // a built-in port: operations cost nothing, CTS reads are the chip's level
        Fresh,    // each status read asks the adapter (ftdi_sio, cp210x)
        Cached,   // status reads answer from the adapter's last report (ch341, pl2303)
        BitBang,  // an FT232R in synchronous bit-bang mode (see SimulatedFt232r)
    };
    Kind kind = Kind::None;
    std::chrono::nanoseconds lineChange{0};  // a DTR, RTS or break change (for BitBang: a transfer)
    std::chrono::nanoseconds statusRead{0};  // a CTS read
    // What a status read sees: every `refresh` (0: at the read itself) the
    // adapter reports the level CTS had `delay` before.
    std::chrono::nanoseconds refresh{0};
    std::chrono::nanoseconds delay{0};
    std::string serial;  // the adapter's serial number; empty: it has none
};

// A port with the simulated adapter and chip behind it. Line changes reach
// the chip at the time of `clock`, or of the steady clock when there is
// none (real waits), once the adapter's cost has passed. Never fails.
class SimulatedPort : public SerialPort {
public:
    SimulatedPort(std::shared_ptr<SimulatedChip> chip, VirtualClock* clock, SimulatedAdapter adapter = {});
    ~SimulatedPort() override { chip_->PortClosed(); }
    SimulatedPort(const SimulatedPort&) = delete;
    SimulatedPort& operator=(const SimulatedPort&) = delete;

    bool SetLine(ModemLine line, bool raised) override;
    bool ReadCts(bool& raised) override;
    bool SetBreak(bool on) override;
    std::string LastError() const override { return {}; }

private:
    using Time = SimulatedChip::Time;
    Time Now() const;
    void Spend(std::chrono::nanoseconds cost);
    // Notes the chip's CTS after a change of the lines, for LevelAt.
    void NoteCts();
    bool LevelAt(Time when) const;

    std::shared_ptr<SimulatedChip> chip_;
    VirtualClock* clock_;
    SimulatedAdapter adapter_;
    std::deque<std::pair<Time, bool>> ctsHistory_;  // level changes, oldest first
};

// A simulated port's name: "sim", or "sim:" with options separated by
// commas: absent, fail-at=N or fail-at=config, device-id=N, image=FILE,
// keep=FILE, realtime; usb=ftdi, usb=cached or
// usb=bitbang for an adapter, with op-us=N, read-us=N, refresh-us=N,
// delay-us=N and serial=TEXT to change it.
struct SimPortOptions {
    SimulatedChipOptions chip;
    std::string imageFile;  // the chip starts holding this image's words
    // The chip starts holding this file's words when it exists, and what it
    // holds is written there, as an image, each time the port closes: one
    // chip over several runs, and several programs.
    std::string keepFile;
    bool realtime = false;  // real sleeps instead of the virtual clock
    SimulatedAdapter adapter;
};

bool IsSimPortName(const std::string& name);

struct SimPortNameResult {
    std::optional<SimPortOptions> options;
    std::string error;
};
SimPortNameResult ParseSimPortName(const std::string& name);

// Hands out simulated ports for "sim..." names and passes every other name
// to `otherPorts`. Each name reaches its own chip, kept for the factory's
// life, so a second run on the same name finds what the first one wrote.
class SimPortFactory : public PortFactory {
public:
    SimPortFactory(PortFactory& otherPorts, FileAccess& files) : otherPorts_(&otherPorts), files_(files) {}
    // Only simulated ports; any other name fails to open.
    explicit SimPortFactory(FileAccess& files) : otherPorts_(nullptr), files_(files) {}

    PortOpenResult Open(const std::string& name) override;

    // The sleeper for a run on `name`: the virtual clock for simulated
    // ports, `real` for "realtime" ones and every other port.
    Sleeper& SleeperFor(const std::string& name, Sleeper& real);

    VirtualClock& Clock() { return clock_; }
    // The chip behind a name opened before, or null.
    std::shared_ptr<SimulatedChip> Chip(const std::string& name) const;

private:
    PortFactory* otherPorts_;
    FileAccess& files_;
    VirtualClock clock_;
    std::map<std::string, std::shared_ptr<SimulatedChip>> chips_;
};

}  // namespace trovik
