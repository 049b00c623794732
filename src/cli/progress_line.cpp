#include "cli/progress_line.h"

#include <cstdio>
#include <ostream>

namespace trovik::cli {

std::string MinutesSeconds(std::chrono::nanoseconds time) {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(time + std::chrono::milliseconds(500)).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

void ProgressLine::Show(std::size_t done, std::size_t total, const std::string& detail) {
    if (!context_.errIsTerminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (done == 1) first_ = now;
    if (done != total && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    context_.err << "\rword " << done << " of " << total << detail;
    if (done > 1 && done < total) {
        const auto perWord = (now - first_) / static_cast<long>(done - 1);
        context_.err << ", " << MinutesSeconds(perWord * static_cast<long>(total - done)) << " left";
    }
    context_.err << "\x1b[K" << std::flush;
}

void ProgressLine::End() {
    if (shown_) context_.err << '\n' << std::flush;
    shown_ = false;
}

void TerminalProgress::OnProgress(std::size_t done, std::size_t written) {
    line_.Show(done, kProgramWordCount, countsWrites_ ? ", " + std::to_string(written) + " programmed" : "");
}

void TerminalProgress::OnVerifyFailed(const ProgrammingOutcome& outcome) {
    line_.End();
    context_.out << kVerifyFailedMessage << '\n' << DescribeVerifyFailure(outcome) << '\n' << std::flush;
}

}  // namespace trovik::cli
