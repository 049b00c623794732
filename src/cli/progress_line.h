#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "programmer/program_mode_session.h"

namespace trovik::cli {

// "word N of 1024" on a terminal's error stream, at most ten times a
// second, with the time left.
class ProgressLine {
public:
    explicit ProgressLine(CliContext& context) : context_(context) {}
    // `detail` follows the count, e.g. ", 12 programmed".
    void Show(std::size_t done, std::size_t total, const std::string& detail = {});
    void End();

private:
    CliContext& context_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point first_{};
    std::chrono::steady_clock::time_point last_{};
};

// What a command shows of a session with the chip: the progress line, the
// words programmed when it writes, and the stop requests.
class TerminalProgress : public SessionObserver {
public:
    TerminalProgress(CliContext& context, std::function<bool()> stop, bool countsWrites)
        : context_(context), line_(context), stop_(std::move(stop)), countsWrites_(countsWrites) {}

    void OnProgress(std::size_t done, std::size_t written) override;
    bool StopRequested() override { return stop_(); }
    void End() { line_.End(); }

private:
    CliContext& context_;
    ProgressLine line_;
    std::function<bool()> stop_;
    bool countsWrites_;
};

}  // namespace trovik::cli
