#include "cli/progress_line.h"

#include <ostream>

#include "sim/run_estimate.h"

namespace trovik::cli {

void ProgressLine::Show(std::size_t done, std::size_t total, const std::string& detail) {
    if (!context_.errIsTerminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (done == 1) first_ = now;
    if (done != total && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    context_.err << "\rword " << done << " of " << total << detail;
    if (const auto left = TimeLeft(now - first_, done, total)) context_.err << ", " << MinutesSeconds(*left) << " left";
    context_.err << "\x1b[K" << std::flush;
}

void ProgressLine::End() {
    if (shown_) context_.err << '\n' << std::flush;
    shown_ = false;
}

void TerminalProgress::OnProgress(std::size_t done, std::size_t written) {
    line_.Show(done, kProgramWordCount, countsWrites_ ? ", " + std::to_string(written) + " programmed" : "");
}

}  // namespace trovik::cli
