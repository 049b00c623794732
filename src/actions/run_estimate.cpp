/*
 * Counts what a programming or reading run does on the lines by playing the real run against a
 * simulated chip, then prices those counts as a duration. CountedPorts puts a CountingPortFactory
 * in front of a SimPortFactory, so each port the run opens reports into the caller's
 * OperationCounts. A CountingSleeper on the simulator's clock adds the sleeps to the same counts.
 * EstimateRunDuration turns the counts into time, and TimeLeft projects a live run's pace to its
 * end.
 */
#include "actions/run_estimate.h"

#include <cstdio>

#include "programmer/chip_reader.h"
#include "programmer/programming_run.h"
#include "sim/sim_ports.h"

namespace trovik {
namespace {

// Simulated ports need no file unless their name asks for an image.
class NoFiles : public FileAccess {
public:
    // Every call reports failure or absence, so the simulator behind these ports never reaches a
    // real file.
    ReadResult ReadFile(const std::string&, std::size_t) override { return {false, {}, "no files here"}; }
    WriteResult ReplaceFile(const std::string&, std::string_view) override { return {"no files here", true, {}}; }
    bool Exists(const std::string&) override { return false; }
    std::optional<std::string> CheckNewFile(const std::string&) override { return "no files here"; }
};

// The simulated port of the timing's kind, opened with its settle time.
class CountedPorts : public PortFactory {
public:
    CountedPorts(const PortTiming& timing, OperationCounts& counts) : timing_(timing), counting_(sim_, counts) {}
    PortOpenResult Open(const std::string&) override {
        // The name the run asks for is ignored. The name opened follows the timing, and it matches
        // the name CountProgrammingRun fills its chip under.
        PortOpenResult opened = counting_.Open(timing_.takesSequences ? "sim:usb=bitbang" : "sim");
        // The settle time is overwritten with the timing's own, so the counted run waits as the
        // timed port would.
        opened.settle = timing_.settle;
        return opened;
    }
    SimPortFactory& Sim() { return sim_; }

private:
    // Held by reference, so the PortTiming must outlive this factory.
    const PortTiming& timing_;
    NoFiles files_;
    // Members are built in declaration order. Because of this, files_ exists before sim_ takes it,
    // and sim_ exists before counting_ wraps it.
    SimPortFactory sim_{files_};
    CountingPortFactory counting_;
};

}  // namespace

OperationCounts CountProgrammingRun(const ChipWords& words, bool readFirst, bool chipHoldsWords,
                                    const PortTiming& timing) {
    OperationCounts counts;
    CountedPorts ports(timing, counts);
    SimPortFactory& sim = ports.Sim();
    const std::string name = timing.takesSequences ? "sim:usb=bitbang" : "sim";
    // This opening goes to sim directly, not through the counting factory, so the setup is not
    // counted.
    sim.Open(name);  // makes the chip, to fill it first
    const std::shared_ptr<SimulatedChip> chip = sim.Chip(name);
    // When chipHoldsWords is false, each word is stored complemented so that it differs from the
    // image in every bit: 0x1234 is stored as 0xEDCB.
    for (std::size_t i = 0; i < words.program.size(); ++i)
        chip->SetProgramWord(i, chipHoldsWords ? words.program[i] : static_cast<std::uint16_t>(~words.program[i]));
    CountingSleeper sleeper(sim.Clock(), counts);
    SessionObserver quiet;
    ProgrammingOptions options;
    options.readFirst = readFirst;
    // The run's own result is dropped; only the counts gathered on the way matter.
    RunProgramming(words, name, ports, sleeper, quiet, options);
    return counts;
}

OperationCounts CountReadingRun(const PortTiming& timing) {
    OperationCounts counts;
    CountedPorts ports(timing, counts);
    CountingSleeper sleeper(ports.Sim().Clock(), counts);
    SessionObserver quiet;
    ReadChip("sim", ports, sleeper, quiet);
    return counts;
}

std::chrono::nanoseconds EstimateRunDuration(const OperationCounts& counts, const PortTiming& timing) {
    // The transfer cost is added once per counted transfer: 500 transfers at 2 µs add 1 ms.
    return EstimateDuration(counts, timing.costs) + timing.transfer * static_cast<long long>(counts.transfers);
}

std::optional<std::chrono::nanoseconds> TimeLeft(std::chrono::nanoseconds sinceFirst, std::size_t done,
                                                 std::size_t total) {
    if (done <= 1 || done >= total) return std::nullopt;
    // The pace is taken over done − 1 intervals, because the clock starts at the first word. For
    // example, 9 s since the first word, with 10 of 100 done, gives 1 s per word × 90 = 90 s. The
    // guard above keeps the divisor at least 1.
    return sinceFirst / static_cast<long>(done - 1) * static_cast<long>(total - done);
}


}  // namespace trovik
