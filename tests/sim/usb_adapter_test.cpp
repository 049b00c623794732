#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_words.h"
#include "image/sample_template.h"
#include "programmer/chip_probe.h"
#include "programmer/ftdi_bitbang_port.h"
#include "programmer/programming_link.h"
#include "programmer/programming_run.h"
#include "actions/port_environment.h"
#include "actions/run_estimate.h"
#include "sim/sim_ports.h"
#include "sim/simulated_ft232r.h"

namespace trovik {
namespace {

using std::chrono::microseconds;
using testing::MemoryFiles;

SimulatedAdapter AdapterOf(const std::string& name) {
    const SimPortNameResult parsed = ParseSimPortName(name);
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options ? parsed.options->adapter : SimulatedAdapter{};
}

TEST(SimPortNames, AdaptersAndTheirNumbers) {
    SimulatedAdapter adapter = AdapterOf("sim:usb=ftdi");
    EXPECT_EQ(adapter.kind, SimulatedAdapter::Kind::Fresh);
    EXPECT_EQ(adapter.lineChange, microseconds(250));
    EXPECT_EQ(adapter.refresh, microseconds(0));
    adapter = AdapterOf("sim:usb=cached");
    EXPECT_EQ(adapter.kind, SimulatedAdapter::Kind::Cached);
    EXPECT_EQ(adapter.statusRead, microseconds(1000));
    EXPECT_EQ(adapter.refresh, microseconds(1000));
    // Numbers change the kind's own, wherever they stand.
    adapter = AdapterOf("sim:op-us=400,usb=cached,read-us=30,refresh-us=2000,delay-us=0,serial=AB1,image=x.hex");
    EXPECT_EQ(adapter.lineChange, microseconds(400));
    EXPECT_EQ(adapter.statusRead, microseconds(30));
    EXPECT_EQ(adapter.refresh, microseconds(2000));
    EXPECT_EQ(adapter.delay, microseconds(0));
    EXPECT_EQ(adapter.serial, "AB1");
    EXPECT_EQ(AdapterOf("sim:usb=bitbang").kind, SimulatedAdapter::Kind::BitBang);

    struct Bad {
        const char* name;
        const char* says;
    };
    for (const Bad& bad : {Bad{"sim:op-us=100", "without one"}, Bad{"sim:usb=cached,op-us=", "bad number"},
                           Bad{"sim:usb=cached,delay-us=-1", "bad number"},
                           Bad{"sim:usb=cached,refresh-us=2000000", "bad number"},
                           Bad{"sim:usb=serial", "unknown option 'usb=serial'"},
                           Bad{"sim:usb=bitbang,refresh-us=10", "samples CTS itself"}}) {
        const SimPortNameResult parsed = ParseSimPortName(bad.name);
        EXPECT_FALSE(parsed.options) << bad.name;
        EXPECT_NE(parsed.error.find(bad.says), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find("usb=cached"), std::string::npos) << parsed.error;
    }
}

// The chip's device ID (0x0560) read through an adapter, after entering
// program mode at a given moment of the adapter's status reports.
struct AdapterBench {
    AdapterBench(const SimulatedAdapter& adapter, microseconds settle, microseconds phase)
        : port(chip, &clock, adapter), link(port, clock, settle) {
        clock.Advance(phase);
    }
    std::shared_ptr<SimulatedChip> chip = std::make_shared<SimulatedChip>();
    VirtualClock clock;
    SimulatedPort port;
    ProgrammingLink link;
};

TEST(SimulatedAdapter, CtsShowsAsTheAdaptersLastReportHadIt) {
    struct Case {
        const char* name;
        microseconds settle;
        bool right;  // at every moment of the reports
    };
    const Case cases[] = {
        {"sim", microseconds(0), true},
        {"sim:usb=ftdi", microseconds(0), true},
        {"sim:usb=cached", microseconds(0), false},
        {"sim:usb=cached", microseconds(1000), false},  // not in the second half of a report's millisecond
        {"sim:usb=cached", microseconds(1500), true},   // a report period and its delay
        {"sim:usb=cached,refresh-us=4000,delay-us=0", microseconds(3000), false},
        {"sim:usb=cached,refresh-us=4000,delay-us=0", microseconds(4000), true},
    };
    for (const Case& c : cases) {
        bool right = true;
        for (int phase = 0; phase < 4000; phase += 125) {
            AdapterBench b(AdapterOf(c.name), c.settle, microseconds(phase));
            b.link.EnterProgrammingMode();
            right = b.link.ReadDeviceId() == SimulatedChip::kDeviceId && right;
        }
        EXPECT_EQ(right, c.right) << c.name << " " << c.settle.count();
    }

    // Each operation costs its time on the virtual clock.
    AdapterBench b(AdapterOf("sim:usb=cached,op-us=1000,read-us=20"), microseconds(0), microseconds(0));
    bool level = false;
    b.port.SetLine(ModemLine::Dtr, true);
    b.port.ReadCts(level);
    b.port.SetBreak(false);
    EXPECT_EQ(b.clock.Now(), microseconds(2020));
}

// Programs the sample template through `name` on a fresh chip.
ProgrammingStatus ProgramThrough(const std::string& name, microseconds settle) {
    MemoryFiles files;
    SimPortFactory sim(files);
    class Settled : public PortFactory {
    public:
        Settled(PortFactory& inner, microseconds settle) : inner_(inner), settle_(settle) {}
        PortOpenResult Open(const std::string& port) override {
            PortOpenResult opened = inner_.Open(port);
            opened.settle = settle_;
            return opened;
        }

    private:
        PortFactory& inner_;
        microseconds settle_;
    } ports(sim, settle);
    SessionObserver quiet;
    const ChipWords words{BuildWordTable(testing::SampleTemplate()), kConfigurationWord};
    return RunProgramming(words, name, ports, sim.Clock(), quiet).status;
}

TEST(ProbeChip, FindsTheSettleTimeEachAdapterNeeds) {
    struct Case {
        const char* name;
        microseconds shortest;
        microseconds recommended;
    };
    const Case cases[] = {
        {"sim", microseconds(0), microseconds(0)},
        {"sim:usb=ftdi", microseconds(0), microseconds(0)},
        {"sim:usb=bitbang", microseconds(0), microseconds(0)},
        {"sim:usb=cached", microseconds(1500), microseconds(2000)},
        {"sim:usb=cached,refresh-us=4000,delay-us=500", microseconds(5000), microseconds(7500)},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        SimPortFactory sim(files);
        SessionObserver quiet;
        const ProbeOutcome outcome = ProbeChip(c.name, sim, sim.Clock(), quiet);
        ASSERT_EQ(outcome.end, SessionEnd::Completed) << c.name << ": " << outcome.message;
        EXPECT_EQ(outcome.deviceId, SimulatedChip::kDeviceId) << c.name;
        EXPECT_EQ(outcome.word0, 0x3FFF) << c.name;
        ASSERT_TRUE(outcome.settle.ran && outcome.settle.recommended) << c.name;
        EXPECT_EQ(*outcome.settle.shortestAgreeing, c.shortest) << c.name;
        EXPECT_EQ(*outcome.settle.recommended, c.recommended) << c.name;
        EXPECT_EQ(sim.Chip(c.name)->WordsWritten() + sim.Chip(c.name)->ConfigurationWrites(), 0u) << c.name;
        // What it recommends is what a run needs; with too little, the
        // device ID reads wrong and nothing is written.
        EXPECT_EQ(ProgramThrough(c.name, c.recommended), ProgrammingStatus::Programmed) << c.name;
        if (c.shortest.count() > 0) {
            const std::size_t writes = sim.Chip(c.name)->WordsWritten();
            EXPECT_EQ(ProgramThrough(c.name, microseconds(0)), ProgrammingStatus::WrongDevice) << c.name;
            EXPECT_EQ(sim.Chip(c.name)->WordsWritten(), writes) << c.name;
        }
    }
    // No chip: nothing to compare, nothing recommended.
    MemoryFiles files;
    SimPortFactory sim(files);
    SessionObserver quiet;
    EXPECT_FALSE(ProbeChip("sim:absent,usb=cached", sim, sim.Clock(), quiet).settle.ran);
}

TEST(PortEnvironment, SettleTimeAskedForOverMeasuredOverKnown) {
    MemoryFiles files;
    PortEnvironment environment(files);
    std::optional<PortAdapter> machine;
    environment.SetMachineKnowledge({[&](const std::string&) { return machine; }, "cfg/adapters.txt"});
    auto settle = [&](const std::string& name) { return environment.TimingFor(name).settle; };

    EXPECT_EQ(settle("sim"), microseconds(0));
    EXPECT_EQ(settle("sim:usb=ftdi"), microseconds(0));
    EXPECT_EQ(settle("sim:usb=cached"), kCachedStatusSettle);
    EXPECT_EQ(settle("/dev/ttyUSB0"), microseconds(0));  // nothing known of it
    machine = PortAdapter{PortAdapter::Kind::Usb, "ch341", "USB serial adapter", "usb 1a86:7523", {}, {}};
    EXPECT_EQ(settle("/dev/ttyUSB0"), kCachedStatusSettle);
    EXPECT_NE(environment.TimingFor("/dev/ttyUSB0").source.find("(ch341)"), std::string::npos);

    // What probe measured, by adapter; an adapter without a serial number
    // has nothing to keep it by.
    EXPECT_EQ(environment.Remember("/dev/ttyUSB0", {microseconds(1500), microseconds(900), microseconds(800)}), "");
    EXPECT_EQ(settle("/dev/ttyUSB0"), microseconds(1500));
    EXPECT_EQ(environment.TimingFor("/dev/ttyUSB0").costs.lineChange, microseconds(900));
    EXPECT_NE(environment.Remember("sim:usb=cached", {microseconds(2000), {}, {}}).find("no serial number"),
              std::string::npos);
    EXPECT_EQ(environment.Remember("sim:usb=cached,serial=S1", {microseconds(2000), {}, {}}), "");
    EXPECT_EQ(settle("sim:usb=cached,serial=S1"), microseconds(2000));
    EXPECT_EQ(settle("sim:usb=cached,serial=S2"), kCachedStatusSettle);
    EXPECT_EQ(ParseMeasuredTimings(files.files["cfg/adapters.txt"]).size(), 2u);

    environment.SetSettleOverride(microseconds(250));
    EXPECT_EQ(settle("/dev/ttyUSB0"), microseconds(250));
    EXPECT_EQ(settle("sim"), microseconds(250));
    // The port a run opens comes with it.
    EXPECT_EQ(environment.Ports().Open("sim:usb=cached").settle, microseconds(250));
    environment.SetSettleOverride(std::nullopt);
    EXPECT_EQ(environment.Ports().Open("sim:usb=cached").settle, kCachedStatusSettle);

    // A file that cannot be written is said.
    files.writeResult.failure = "Permission denied";
    EXPECT_NE(environment.Remember("/dev/ttyUSB0", {}).find("Permission denied"), std::string::npos);
}

TEST(RunEstimate, GrowsWithTheAdaptersCostsAndTheSettleTime) {
    const ChipWords words{BuildWordTable(testing::SampleTemplate()), kConfigurationWord};
    PortTiming native = KnownPortTiming({PortAdapter::Kind::BuiltIn, {}, {}, {}, {}, {}});
    const OperationCounts every = CountProgrammingRun(words, true, false, native);
    const OperationCounts none = CountProgrammingRun(words, true, true, native);
    EXPECT_EQ(every.sleptMs - none.sleptMs, 1024 * 10);  // every word programmed, or none
    EXPECT_EQ(every.settled, microseconds(0));
    // A settle time is waited at every bit read: 14 of each of the reads.
    PortTiming cached = native;
    cached.settle = microseconds(3000);
    const OperationCounts settled = CountProgrammingRun(words, true, false, cached);
    EXPECT_EQ(settled.settled, microseconds(3000) * static_cast<long>(settled.ctsReads));
    EXPECT_EQ(settled.ctsReads, every.ctsReads);
    EXPECT_EQ(EstimateRunDuration(settled, cached) - EstimateRunDuration(every, native),
              microseconds(3000) * static_cast<long>(settled.ctsReads));
    // A reading run: 1026 words read, nothing programmed.
    EXPECT_EQ(CountReadingRun(native).ctsReads, 1026u * 14u);
    // A bit-bang port without reading first: program mode entered in two
    // transfers, the device ID and configuration word one each, program
    // mode left and entered again in three; each word's two reads and its
    // write one each (the increment goes with the next read); the
    // configuration word, its read back and leaving program mode one each.
    PortTiming bitBang = KnownPortTiming({PortAdapter::Kind::BitBang, {}, {}, {}, {}, {}});
    const OperationCounts transfers = CountProgrammingRun(words, false, false, bitBang);
    EXPECT_EQ(transfers.ctsReads, every.ctsReads);
    EXPECT_EQ(transfers.transfers, 2u + 2u + 3u + 1024u * 3u + 3u);
    // Reading first, the first pass reads 32 words a transfer; the second
    // writes and reads back each word that differs, and sends the
    // increments of those that do not with the next transfer.
    EXPECT_EQ(CountProgrammingRun(words, true, false, bitBang).transfers, 2u + 32u + 2u + 3u + 1024u * 2u + 3u);
    EXPECT_EQ(CountProgrammingRun(words, true, true, bitBang).transfers, 2u + 32u + 2u + 3u + 3u);
}

// A simulated FT232R and the chip behind it, opened as the fast mode.
struct Ft232rBench {
    explicit Ft232rBench(std::string serial = "FT0SIM01") {
        auto device = std::make_unique<SimulatedFt232r>(chip, &clock, std::move(serial));
        ft232r = device.get();
        opened = OpenFtdiBitBangPort(std::move(device), {"FT0SIM01", 0}, "ftdi:FT0SIM01");
    }
    std::shared_ptr<SimulatedChip> chip = std::make_shared<SimulatedChip>();
    VirtualClock clock;
    SimulatedFt232r* ft232r = nullptr;
    PortOpenResult opened;
};

TEST(FtdiBitBang, DrivesTheLinesWithTheSerialPortsSense) {
    Ft232rBench b;
    ASSERT_TRUE(b.opened.port) << b.opened.error;
    SerialPort& port = *b.opened.port;
    EXPECT_EQ(b.ft232r->Mode(), 0x04);     // synchronous bit-bang
    EXPECT_EQ(b.ft232r->Outputs(), 0x15);  // TXD, RTS#, DTR#; CTS# an input
    EXPECT_FALSE(b.chip->Dtr() || b.chip->Rts() || b.chip->BreakOn());

    struct Step {
        std::function<bool()> op;
        std::uint8_t pinsLow;  // of TXD, RTS#, DTR#
    };
    const Step steps[] = {
        {[&] { return port.SetLine(ModemLine::Dtr, true); }, 0x10},
        {[&] { return port.SetLine(ModemLine::Rts, true); }, 0x14},
        {[&] { return port.SetLine(ModemLine::Dtr, false); }, 0x04},
        {[&] { return port.SetLine(ModemLine::Rts, false); }, 0x00},
        {[&] { return port.SetBreak(true); }, 0x01},
        {[&] { return port.SetBreak(false); }, 0x00},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.op());
        EXPECT_EQ(~b.ft232r->Pins() & 0x15, step.pinsLow);
        EXPECT_EQ(b.chip->Dtr(), (step.pinsLow & 0x10) != 0);
        EXPECT_EQ(b.chip->Rts(), (step.pinsLow & 0x04) != 0);
        EXPECT_EQ(b.chip->BreakOn(), (step.pinsLow & 0x01) != 0);
    }
    // CTS raised is the CTS# pin low: a chip in program mode reading a 1.
    ProgrammingLink link(port, b.clock);
    link.EnterProgrammingMode();
    EXPECT_EQ(link.ReadDeviceId(), SimulatedChip::kDeviceId);
    EXPECT_EQ(link.ReadWord(), SimulatedChip::kDeviceId);
    link.LeaveProgrammingMode();

    // Closing gives the pins back to the UART, the lines low. (The port
    // owns the simulated adapter, which goes with it.)
    b.opened.port.reset();
    b.ft232r = nullptr;
    EXPECT_TRUE(b.chip->PortWasClosed());
    EXPECT_FALSE(b.chip->Dtr() || b.chip->Rts() || b.chip->BreakOn());
}

TEST(FtdiBitBang, AFailedTransferEndsTheRunWithTheLinesSafe) {
    Ft232rBench b;
    ASSERT_TRUE(b.opened.port);
    // A programming run whose 500th transfer fails, with the break on and
    // the lines anywhere.
    b.ft232r->FailOneTransferAfter(500);
    class Opened : public PortFactory {
    public:
        explicit Opened(PortOpenResult& opened) : opened_(opened) {}
        PortOpenResult Open(const std::string&) override { return std::move(opened_); }

    private:
        PortOpenResult& opened_;
    } ports(b.opened);
    SessionObserver quiet;
    const ChipWords words{BuildWordTable(testing::SampleTemplate()), kConfigurationWord};
    const ProgrammingOutcome outcome = RunProgramming(words, "ftdi:FT0SIM01", ports, b.clock, quiet);
    EXPECT_EQ(outcome.status, ProgrammingStatus::PortError);
    EXPECT_NE(outcome.message.find("the port could not complete a transfer of"), std::string::npos)
        << outcome.message;
    EXPECT_NE(outcome.message.find("usb bulk write failed"), std::string::npos) << outcome.message;
    EXPECT_FALSE(b.chip->Dtr() || b.chip->Rts() || b.chip->BreakOn());
    EXPECT_FALSE(b.chip->InProgramMode());
    EXPECT_TRUE(b.chip->PortWasClosed());
}

TEST(FtdiBitBang, OpeningFindsTheAdapterByItsNameAndSaysWhatToCheck) {
    std::string error;
    auto name = ParseFtdiPortName("ftdi:A50285BI", error);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->serial, "A50285BI");
    name = ParseFtdiPortName("ftdi:1", error);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->serial, "");
    EXPECT_EQ(name->index, 1u);
    EXPECT_FALSE(ParseFtdiPortName("ftdi:", error));
    EXPECT_NE(error.find("ftdi:0 for the first"), std::string::npos);

    Ft232rBench other("OTHER1");
    EXPECT_FALSE(other.opened.port);
    EXPECT_NE(other.opened.error.find("cannot be opened: device not found"), std::string::npos) << other.opened.error;
    EXPECT_NE(other.opened.error.find("udev rule"), std::string::npos);
    EXPECT_FALSE(other.chip->Dtr() || other.chip->Rts() || other.chip->BreakOn());
}

}  // namespace
}  // namespace trovik
