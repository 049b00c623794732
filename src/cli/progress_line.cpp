/*
 * Shows a job's progress on the error stream. On a terminal, Show redraws one line in place with a
 * carriage return and an erase-to-end sequence, at most every 100 ms except at the last word.
 * Elsewhere, ShowPlain prints a new line only when the run passes another tenth. End closes a
 * drawn line with a newline, so later messages start on their own line.
 */
#include "cli/progress_line.h"

#include <ostream>

#include "text/time_text.h"

namespace trovik::cli {

namespace {

// A reading pass gives "reading word 5 of 1024 first". A writing pass puts the detail after the
// total, as in "word 5 of 1024, 2 programmed".
std::string Count(const JobProgress& progress, const std::string& detail) {
    std::string text = (progress.readingFirst ? "reading word " : "word ") + std::to_string(progress.done) + " of " +
                       std::to_string(progress.total) + (progress.readingFirst ? " first" : detail);
    if (progress.left) text += ", " + MinutesSeconds(*progress.left) + " left";
    return text;
}

}  // namespace

void ProgressLine::ShowPlain(const JobProgress& progress, const std::string& detail) {
    // A zero total would divide by zero below, so nothing is shown.
    if (progress.total == 0) return;
    if (progress.readingFirst) twoPasses_ = true;
    const std::size_t passes = twoPasses_ ? 2 : 1;
    // Once a reading pass has been seen, the writing pass counts after it. With 1024 words, word
    // 512 of the writing pass gives (1024+512)*10/(2*1024) = 7 tenths, while a run that never
    // reads first gives 512*10/1024 = 5.
    const std::size_t before = twoPasses_ && !progress.readingFirst ? progress.total : 0;
    const int tenths = static_cast<int>((before + progress.done) * 10 / (passes * progress.total));
    // Only a higher tenth prints. tenthsShown_ starts at 0, so nothing prints before the first
    // tenth is reached.
    if (tenths <= tenthsShown_) return;
    tenthsShown_ = tenths;
    context_.err << Count(progress, detail) << '\n' << std::flush;
}

void ProgressLine::Show(const JobProgress& progress, const std::string& detail) {
    if (!context_.errIsTerminal) {
        ShowPlain(progress, detail);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The last word always draws, even within 100 ms of the previous redraw.
    if (progress.done != progress.total && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    if (progress.done == progress.total && progress.readingFirst) return;  // the writing follows at once
    last_ = now;
    shown_ = true;
    context_.err << '\r' << Count(progress, detail) << "\x1b[K" << std::flush;
}

void ProgressLine::End() {
    if (shown_) context_.err << '\n' << std::flush;
    shown_ = false;
}

// Only a command made with countsWrites gets the programmed count as detail.
void TerminalProgress::OnProgress(const JobProgress& progress) {
    line_.Show(progress, countsWrites_ ? ", " + std::to_string(progress.written) + " programmed" : "");
}

}  // namespace trovik::cli
