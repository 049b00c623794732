#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "actions/job.h"
#include "cli/cli_command.h"

namespace trovik::cli {

// "word N of 1024" with the time left, on the error stream: on a terminal
// one line redrawn at most ten times a second; elsewhere (a log, a pipe)
// a plain line at each tenth of the run, so that a log shows the run
// moving without filling up.
class ProgressLine {
public:
    explicit ProgressLine(CliContext& context) : context_(context) {}
    // `detail` follows the count, e.g. ", 12 programmed".
    void Show(const JobProgress& progress, const std::string& detail = {});
    void End();

private:
    void ShowPlain(const JobProgress& progress, const std::string& detail);

    CliContext& context_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
    // A run that reads the chip first goes over the words twice; its
    // tenths count both passes, as its time left does.
    bool twoPasses_ = false;
    int tenthsShown_ = 0;
};

// What a command shows of a job with the chip: the progress line, the
// words programmed when it writes, and the stop requests.
class TerminalProgress : public JobObserver {
public:
    TerminalProgress(CliContext& context, std::function<bool()> stop, bool countsWrites)
        : line_(context), stop_(std::move(stop)), countsWrites_(countsWrites) {}

    void OnProgress(const JobProgress& progress) override;
    bool StopRequested() override { return stop_(); }
    void End() { line_.End(); }

private:
    ProgressLine line_;
    std::function<bool()> stop_;
    bool countsWrites_;
};

}  // namespace trovik::cli
