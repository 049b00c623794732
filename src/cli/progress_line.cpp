#include "cli/progress_line.h"

#include <ostream>

#include "text/time_text.h"

namespace trovik::cli {

void ProgressLine::Show(const JobProgress& progress, const std::string& detail) {
    if (!context_.errIsTerminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (progress.done != progress.total && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    if (progress.done == progress.total && progress.readingFirst) return;  // the writing follows at once
    last_ = now;
    shown_ = true;
    context_.err << (progress.readingFirst ? "\rreading word " : "\rword ") << progress.done << " of "
                 << progress.total << (progress.readingFirst ? " first" : detail);
    if (progress.left) context_.err << ", " << MinutesSeconds(*progress.left) << " left";
    context_.err << "\x1b[K" << std::flush;
}

void ProgressLine::End() {
    if (shown_) context_.err << '\n' << std::flush;
    shown_ = false;
}

void TerminalProgress::OnProgress(const JobProgress& progress) {
    line_.Show(progress, countsWrites_ ? ", " + std::to_string(progress.written) + " programmed" : "");
}

}  // namespace trovik::cli
