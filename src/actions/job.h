#pragma once

// What every job of the actions layer shares: how it ends, what it tells
// while it runs, where it works, and the port it opens. A job (export,
// program, read, verify, probe) is put together here once; the window and
// trovik-cli gather its inputs, show its progress and render its report.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "actions/port_environment.h"
#include "files/file_access.h"

namespace trovik {

// How a job ended: what the window says and trovik-cli's exit code follow
// from it.
enum class JobOutcome {
    Done,         // it did what was asked
    Refused,      // the request cannot be carried out as given; nothing was read or written
    FileProblem,  // a template, image, output, backup or trace file
    PortProblem,  // the port could not be opened, or an operation on it failed
    ChipProblem,  // Verify Failed, no chip answered, or the chip does not hold the image
    Stopped,      // a stop was asked for; the lines were left safe
};

// How far a run has come.
struct JobProgress {
    std::size_t done = 0;     // program words handled
    std::size_t total = 0;    // of so many
    std::size_t written = 0;  // of them programmed (0 for a job that only reads)
    // How long the rest takes at the pace so far; none before the second
    // word and after the last.
    std::optional<std::chrono::nanoseconds> left;
    // A programming run reading the whole chip before it writes; `done`
    // counts the words read, and starts again when the writing does.
    bool readingFirst = false;
};

// What a front end shows of a running job, and how it asks it to stop.
// Called on the thread the job runs on.
class JobObserver {
public:
    virtual ~JobObserver() = default;
    virtual void OnProgress(const JobProgress& /*progress*/) {}
    // Polled between words; true stops the job safely.
    virtual bool StopRequested() { return false; }
};

// Ports and sleeps a test gives in place of the environment's, so that a
// chip can be prepared before the job runs.
struct PortsInstead {
    PortFactory* ports = nullptr;
    Sleeper* sleeper = nullptr;
};

// Where jobs work: the files they read and write, and the ports they may
// open with the sleeps and timing that go with them.
struct JobPlace {
    FileAccess& files;
    PortEnvironment& ports;
    PortsInstead instead = {};
};

// The port a job with the chip opens, and how.
struct PortRequest {
    // The port's name; empty: the one the settings choose.
    std::string name;
    // Every port operation is written to this file, one per line, when set.
    std::string tracePath;
    // The trace's first comment names what made it: "trovik-cli program".
    std::string traceTitle;
    // A settle time over what the port is known or was measured to need.
    std::optional<std::chrono::microseconds> settle;
};

}  // namespace trovik
