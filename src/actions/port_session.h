#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "actions/job.h"
#include "actions/run_estimate.h"
#include "platform/timing.h"
#include "programmer/line_trace.h"
#include "programmer/program_mode_session.h"

namespace trovik {

// The ports, the sleeps, the timing and the optional line trace of one job
// with the chip: the machine's ports or a simulated chip ("sim..."), the
// virtual clock for simulated ones, the settle time asked for or the one
// the port needs; the process's priority raised for a run on real time.
class PortSession {
public:
    PortSession(JobPlace& place, const PortRequest& request);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    PortFactory& Ports();
    Sleeper& Timing();
    PortEnvironment& Environment() { return place_.ports; }
    const std::string& PortName() const { return request_.name; }

    // Before the port is opened: why the trace cannot be written, if it
    // cannot (it is written with its first line).
    std::optional<std::string> CheckTrace();
    // Writes the trace when one was asked for: why it could not be, if not.
    std::optional<std::string> WriteTrace();
    // Whether the run's sleeps are real ones (a machine's port, or
    // sim:realtime): only such a run is worth a raised priority.
    bool SleepsForReal() const { return sleeper_ == &systemSleeper_; }

    RunEstimate EstimateProgramming(const ChipWords& words, bool readFirst) const;
    RunEstimate EstimateReading() const;
    // After words that did not read as expected: on a USB adapter whose
    // status reads may lag, how to find the settle time it needs; empty
    // for any other port.
    std::string SettleHint() const;
    // What the user should know of how the port's timing was chosen
    // (lines of the measurements file passed over), as sentences.
    std::vector<std::string> TimingNotes() const { return place_.ports.TimingFor(request_.name).notes; }

private:
    JobPlace& place_;
    PortRequest request_;
    SystemSleeper systemSleeper_;
    PortFactory* ports_;
    Sleeper* sleeper_;
    std::ostringstream traceText_;
    LineTrace trace_;
    TracingPortFactory tracingPorts_;
    TracingSleeper tracingSleeper_;
};

// Tells a job's observer how far a session has come, with the time left,
// and passes its stop requests on. The time left is what the pace of the
// words so far gives, by the run's own clock (a simulated port's virtual
// one too), but never less than what the run's estimate has left: the
// pace of the first words (reading, on a run that reads first) says too
// little of what follows. A run that reads first takes two passes over
// the words, and the pace counts both.
class PacedObserver : public SessionObserver {
public:
    PacedObserver(JobObserver& observer, const Sleeper& clock, std::chrono::nanoseconds estimate,
                  bool readingFirst = false);
    void OnProgress(std::size_t done, std::size_t written) override;
    void OnWriting() override;
    bool StopRequested() override { return observer_.StopRequested(); }

private:
    JobObserver& observer_;
    const Sleeper& clock_;
    std::chrono::nanoseconds estimate_;
    std::chrono::nanoseconds start_;
    bool readingFirst_;
    std::size_t passes_;
    std::size_t passesDone_ = 0;
    std::chrono::nanoseconds first_{};
};

// What the timing of a run on a port comes to, for a message: "a line
// change costs about 1 ms there; each bit read waits 3 ms (its driver
// answers status reads from a copy ...)".
std::string DescribeTiming(const PortTiming& timing);

// "this run takes up to about 4:07 (m:ss) on COM3: <timing>", for a run
// that takes more than a minute; empty for a shorter one.
std::string LongRunSentence(const RunEstimate& estimate, const std::string& portName, bool upTo);

// How a session that did not complete ends its job: true, with the job's
// outcome and the session's message, when it ended early; false when it
// completed.
bool EndedEarly(const SessionResult& session, JobOutcome& outcome, std::string& problem);

// A settle time as the user gives it: "1.5" (milliseconds, at most three
// decimals, up to the longest a run takes) as a time; nullopt for anything
// else.
std::optional<std::chrono::microseconds> ParseSettleMs(const std::string& text);

}  // namespace trovik
