// The programming link's own cost per line operation, against the simulated
// chip and against a port that does nothing; a whole run of a blank chip on
// sim:realtime compared with the waits the run must make; and a whole run on
// the virtual clock through each kind of port: native, USB serial adapters
// and the FT232R fast mode, in time and in USB transfers.
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#ifdef __linux__
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <benchmark/benchmark.h>

#include "image/hex_export.h"
#include "platform/file_access.h"
#include "platform/timing.h"
#include "programmer/programming_link.h"
#include "programmer/programming_run.h"
#include "image/image_words.h"
#include "actions/port_environment.h"
#include "sim/sim_ports.h"

namespace {

using namespace trovik;

// Counts operations and does nothing else: the link's cost alone.
class NullPort : public SerialPort {
public:
    long operations = 0;
    bool SetLine(ModemLine, bool) override { return ++operations, true; }
    bool ReadCts(bool& raised) override {
        raised = (++operations & 1) != 0;
        return true;
    }
    bool SetBreak(bool) override { return ++operations, true; }
    std::string LastError() const override { return {}; }
};

// Counts the operations that pass to the port it wraps.
class CountingPort : public SerialPort {
public:
    explicit CountingPort(SerialPort& inner) : inner_(inner) {}
    long operations = 0;
    bool SetLine(ModemLine line, bool raised) override { return ++operations, inner_.SetLine(line, raised); }
    bool ReadCts(bool& raised) override { return ++operations, inner_.ReadCts(raised); }
    bool SetBreak(bool on) override { return ++operations, inner_.SetBreak(on); }
    std::string LastError() const override { return {}; }

private:
    SerialPort& inner_;
};

// One chip operation per iteration; the counter "per_operation" is the
// time of one port operation (a line change or a status read) with the
// link's bookkeeping around it. Pauses and sleeps go to a virtual clock.
template <bool kProgram>
void DriveLink(benchmark::State& state, SerialPort& port, VirtualClock& clock, const long& operations) {
    ProgrammingLink link(port, clock);
    std::uint16_t word = 0;
    for (auto _ : state) {
        if constexpr (kProgram)
            link.ProgramWord(word++ & 0x3FFF);
        else
            benchmark::DoNotOptimize(link.ReadWord());
    }
    state.counters["per_operation"] =
        benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <bool kProgram>
void LinkOnSimulatedChip(benchmark::State& state) {
    auto chip = std::make_shared<SimulatedChip>();
    VirtualClock clock;
    SimulatedPort sim(chip, &clock);
    CountingPort port(sim);
    ProgrammingLink(port, clock).EnterProgrammingMode();
    port.operations = 0;
    DriveLink<kProgram>(state, port, clock, port.operations);
}
BENCHMARK(LinkOnSimulatedChip<false>)->Name("LinkOnSimulatedChip/ReadWord");
BENCHMARK(LinkOnSimulatedChip<true>)->Name("LinkOnSimulatedChip/ProgramWord");

template <bool kProgram>
void LinkOnNullPort(benchmark::State& state) {
    NullPort port;
    VirtualClock clock;
    DriveLink<kProgram>(state, port, clock, port.operations);
}
BENCHMARK(LinkOnNullPort<false>)->Name("LinkOnNullPort/ReadWord");
BENCHMARK(LinkOnNullPort<true>)->Name("LinkOnNullPort/ProgramWord");

#ifdef __linux__
// For scale: one ioctl on a pseudo-terminal, the cheapest a port's line
// operation can be (a native port's driver also writes the UART's
// registers; a USB adapter waits for the bus).
void IoctlOnPseudoTerminal(benchmark::State& state) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    int queued = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::ioctl(slave, TIOCOUTQ, &queued));
    }
    ::close(slave);
    ::close(master);
}
BENCHMARK(IoctlOnPseudoTerminal);
#endif

// Real sleeps and pauses, timed: where a run's time beyond its waits goes.
class TimedSleeper : public Sleeper {
public:
    explicit TimedSleeper(Sleeper& inner) : inner_(inner) {}
    double sleepOvershootMs = 0;
    double pausesMs = 0;
    long pauses = 0;

    void SleepMs(int milliseconds) override {
        const auto start = std::chrono::steady_clock::now();
        inner_.SleepMs(milliseconds);
        sleepOvershootMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() -
                            milliseconds;
    }
    void ShortDelay() override {
        const auto start = std::chrono::steady_clock::now();
        inner_.ShortDelay();
        pausesMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++pauses;
    }

private:
    Sleeper& inner_;
};

// The least time a run can take: the same run on the virtual clock, where
// every sleep and every short pause lasts exactly its nominal length and
// the simulated native port's line operations take no time.
struct RunFloor {
    double ms = 0;
    double sleepsMs = 0;
    long pauses = 0;
};

RunFloor FloorOf(const ChipWords& words, FileAccess& files, ProgrammingOptions options) {
    SimPortFactory ports(files);
    SessionObserver quiet;
    RunProgramming(words, "sim", ports, ports.Clock(), quiet, options);
    const VirtualClock& clock = ports.Clock();
    return {std::chrono::duration<double, std::milli>(clock.Now()).count(), static_cast<double>(clock.SleptMs()),
            static_cast<long>(clock.ShortDelays())};
}

// A whole run of a blank chip with real sleeps, as `trovik-cli program
// --port sim:realtime` makes it. "ratio" is the run's time over its floor
// (see RunFloor; "floor_ms", of which "sleeps_ms" are the sleeps and the
// rest "pauses" short pauses of 1 us). With argument 1 the excess splits
// into the sleeps' overshoot, the pauses' overshoot and the rest (line
// operations, the simulated chip, the timing itself).
void RealtimeRunOfABlankChip(benchmark::State& state) {
    SystemFileAccess files;
    const std::string templatePath = TROVIK_SOURCE_DIR "/examples/TROVIK.HEX";
    const ChipWords words{BuildWordTable(*BuildImageFromTemplate(files, TrackerSettings(), templatePath).image),
                          kConfigurationWord};
    ProgrammingOptions options;
    options.readFirst = state.range(1) != 0;
    const RunFloor floor = FloorOf(words, files, options);

    RunPowerGuard power(true);
    double ratio = 0;
    for (auto _ : state) {
        SimPortFactory ports(files);  // a fresh blank chip
        SystemSleeper system;
        TimedSleeper timed(system);
        Sleeper& sleeper = state.range(0) != 0 ? static_cast<Sleeper&>(timed) : system;
        SessionObserver observer;
        const auto start = std::chrono::steady_clock::now();
        const ProgrammingOutcome outcome = RunProgramming(words, "sim:realtime", ports, sleeper, observer, options);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (outcome.status != ProgrammingStatus::Programmed) state.SkipWithError("the run failed");
        ratio = took.count() / floor.ms;
        if (&sleeper == &timed) {
            const double pauseOvershootMs =
                timed.pausesMs - std::chrono::duration<double, std::milli>(kShortDelay).count() * timed.pauses;
            state.counters["sleep_overshoot_ms"] = timed.sleepOvershootMs;
            state.counters["pause_overshoot_ms"] = pauseOvershootMs;
            state.counters["rest_ms"] = took.count() - floor.ms - timed.sleepOvershootMs - pauseOvershootMs;
        }
    }
    state.counters["ratio"] = ratio;
    state.counters["floor_ms"] = floor.ms;
    state.counters["sleeps_ms"] = floor.sleepsMs;
    state.counters["pauses"] = static_cast<double>(floor.pauses);
}
// First argument 0: the run as the CLI makes it; 1: with every sleep and
// pause timed (which itself costs a few milliseconds). Second: 1 with the
// reads a backup needs (the CLI's default), 0 without (--no-backup).
BENCHMARK(RealtimeRunOfABlankChip)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Counts the calls that reach the port: on a USB serial adapter each line
// change and status read is a transfer, in the fast mode each sequence.
class UsbCountingPorts : public PortFactory {
public:
    explicit UsbCountingPorts(PortFactory& inner) : inner_(inner) {}
    long transfers = 0;

    PortOpenResult Open(const std::string& name) override {
        PortOpenResult opened = inner_.Open(name);
        if (opened.port) opened.port = std::make_unique<Port>(std::move(opened.port), transfers);
        return opened;
    }

private:
    class Port : public SerialPort {
    public:
        Port(std::unique_ptr<SerialPort> inner, long& transfers) : inner_(std::move(inner)), transfers_(transfers) {}
        bool SetLine(ModemLine line, bool raised) override { return ++transfers_, inner_->SetLine(line, raised); }
        bool ReadCts(bool& raised) override { return ++transfers_, inner_->ReadCts(raised); }
        bool SetBreak(bool on) override { return ++transfers_, inner_->SetBreak(on); }
        std::string LastError() const override { return inner_->LastError(); }
        bool TakesSequences() const override { return inner_->TakesSequences(); }
        bool RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) override {
            return ++transfers_, inner_->RunSequence(steps, levels);
        }

    private:
        std::unique_ptr<SerialPort> inner_;
        long& transfers_;
    };
    PortFactory& inner_;
};

// The sample template programmed into a blank chip and verified, with the
// backup's reads, as `trovik-cli program --port NAME` does it, on the
// virtual clock: "run_s" is the run's time with every port operation at the
// adapter's cost (for the fast mode, 1 ms a transfer and 2 us a step);
// "port_calls" the calls that went to the port, each a USB transfer on a
// USB adapter (a line change or status read of a serial adapter, a whole
// sequence in the fast mode); "vs_native" the time over a native port's
// whose operations cost nothing, as the simulated native port's do.
double NativeRunSeconds = 0;

void FullRunOnSimulatedPort(benchmark::State& state, const std::string& name, int settleUs = -1) {
    SystemFileAccess files;
    const ChipWords words{
        BuildWordTable(*BuildImageFromTemplate(files, TrackerSettings(), TROVIK_SOURCE_DIR "/examples/TROVIK.HEX").image),
        kConfigurationWord};
    double seconds = 0;
    long transfers = 0;
    for (auto _ : state) {
        PortEnvironment environment(files);  // a fresh blank chip, the settle time the port needs
        if (settleUs >= 0) environment.SetSettleOverride(std::chrono::microseconds(settleUs));
        UsbCountingPorts ports(environment.Ports());
        SessionObserver quiet;
        const ProgrammingOutcome outcome = RunProgramming(words, name, ports, environment.Clock(), quiet);
        if (outcome.status != ProgrammingStatus::Programmed) state.SkipWithError(outcome.message.c_str());
        seconds = std::chrono::duration<double>(environment.Clock().Now()).count();
        transfers = ports.transfers;
        state.counters["settle_us"] = static_cast<double>(environment.TimingFor(name).settle.count());
    }
    if (name == "sim") NativeRunSeconds = seconds;
    state.counters["run_s"] = seconds;
    state.counters["port_calls"] = static_cast<double>(transfers);
    if (NativeRunSeconds > 0) state.counters["vs_native"] = seconds / NativeRunSeconds;
}
// Native first: the others are compared with it.
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, native, std::string("sim"))->Iterations(1)->Unit(benchmark::kMillisecond);
// A native port whose line operations cost what an ioctl on a UART does.
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, native_2us_per_operation, std::string("sim:usb=ftdi,op-us=2"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, usb_ftdi, std::string("sim:usb=ftdi"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, usb_cached, std::string("sim:usb=cached"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// With the settle time probe recommends for it.
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, usb_cached_probed, std::string("sim:usb=cached"), 2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullRunOnSimulatedPort, ftdi_fast_mode, std::string("sim:usb=bitbang"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The run as it was before a run read the whole chip first: every word
// read, programmed where it differs, read again, with a pause after it;
// then the device ID and the configuration word read for the backup, and
// the configuration word programmed. Kept here only to measure against.
class EarlierRun : public SessionBody {
public:
    explicit EarlierRun(const ChipWords& words) : words_(words) {}
    void Run(ProgramModeSession& session) override {
        ProgrammingLink& link = session.Link();
        for (std::size_t i = 0; i < words_.program.size(); ++i) {
            if (!session.Next("at a word")) return;
            if (link.ReadWord() != words_.program[i]) link.ProgramWord(words_.program[i]);
            if (link.ReadWord() != words_.program[i]) return;
            link.Sleep(1);
            link.IncrementAddress();
        }
        link.ReadDeviceId();
        link.IncrementAddress();
        link.ReadWord();
        link.ProgramConfigurationWord(*words_.configuration);
    }

private:
    const ChipWords& words_;
};

// A run that reads the whole chip and keeps it before writing, against the
// run before it, on the virtual clock ("new_s", "earlier_s", "ratio"): a
// blank chip, and a tracker that holds the image but for its settings (a
// new callsign), on a native port and on a USB adapter that answers status
// reads from a copy, with the 2 ms settle time probe finds for it.
void ReadFirstAgainstTheEarlierRun(benchmark::State& state, const std::string& name, int settleUs, bool reconfigure) {
    SystemFileAccess files;
    const std::string templatePath = TROVIK_SOURCE_DIR "/examples/TROVIK.HEX";
    const ChipWords words{BuildWordTable(*BuildImageFromTemplate(files, TrackerSettings(), templatePath).image),
                          kConfigurationWord};
    TrackerSettings old;
    old.profiles[0].callsign = "OLD1";
    const WordTable held = BuildWordTable(*BuildImageFromTemplate(files, old, templatePath).image);
    auto timed = [&](const std::function<void(PortEnvironment&)>& run) {
        PortEnvironment environment(files);
        environment.SetSettleOverride(std::chrono::microseconds(settleUs));
        environment.Ports().Open(name);  // makes the chip, to fill it first
        const auto chip = environment.Chip(name);
        if (reconfigure) {
            for (std::size_t i = 0; i < held.size(); ++i) chip->SetProgramWord(i, held[i]);
            chip->SetConfigurationWord(kConfigurationWord);
        }
        const auto start = environment.Clock().Now();
        run(environment);
        return std::chrono::duration<double>(environment.Clock().Now() - start).count();
    };
    double readFirst = 0;
    double earlier = 0;
    for (auto _ : state) {
        readFirst = timed([&](PortEnvironment& environment) {
            SessionObserver quiet;
            ProgrammingOptions options;
            options.keep = [](const ChipContents&) { return std::string(); };
            if (RunProgramming(words, name, environment.Ports(), environment.Clock(), quiet, options).status !=
                ProgrammingStatus::Programmed)
                state.SkipWithError("the run failed");
        });
        earlier = timed([&](PortEnvironment& environment) {
            SessionObserver quiet;
            EarlierRun body(words);
            RunSession(SessionPurpose::Program, name, environment.Ports(), environment.Clock(), quiet, body);
        });
    }
    state.counters["new_s"] = readFirst;
    state.counters["earlier_s"] = earlier;
    state.counters["ratio"] = readFirst / earlier;
}
BENCHMARK_CAPTURE(ReadFirstAgainstTheEarlierRun, native_blank, std::string("sim"), 0, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFirstAgainstTheEarlierRun, native_reconfigure, std::string("sim"), 0, true)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFirstAgainstTheEarlierRun, cached_blank, std::string("sim:usb=cached"), 2000, false)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFirstAgainstTheEarlierRun, cached_reconfigure, std::string("sim:usb=cached"), 2000, true)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
