/*
 * Reads a whole chip and keeps what it read as an image file. ReadWholeChip is one read over a
 * PortSession, shared with verify; ReadJob::Run calls it once, or twice when a confirming read is
 * asked for, then judges the chip, names the file and writes it. The PortSession is opened in the
 * constructor, so Estimate can come before Run. A chip whose device ID is refused still has its
 * image kept under a -DOUBTFUL name, unless it was to go to standard output.
 */
#include "actions/read_job.h"

#include <algorithm>
#include <exception>

#include "actions/port_session.h"
#include "files/saved_file.h"
#include "image/chip_backup.h"
#include "image/image_words.h"
#include "platform/local_time.h"
#include "programmer/programming_run.h"
#include "programmer/word_table.h"
#include "text/hex_text.h"

namespace trovik {

WholeChipRead ReadWholeChip(PortSession& session, JobObserver& observer) {
    WholeChipRead result;
    // The estimate is one read's; the trace is written and the settle hint taken after every read,
    // whether it completed, failed or threw.
    PacedObserver paced(observer, session.Timing(), session.EstimateReading().duration);
    try {
        const RunPowerGuard power(session.SleepsForReal());
        result.read = ReadChip(session.PortName(), session.Ports(), session.Timing(), paced);
    } catch (const std::exception& e) {
        result.read = {};
        result.read.end = SessionEnd::PortError;
        result.read.message = std::string("The run stopped: ") + e.what() +
                              ". The chip was taken out of program mode and the port closed.";
    }
    result.traceProblem = session.WriteTrace();
    result.settleHint = session.SettleHint();
    return result;
}

ReadJob::ReadJob(JobPlace& place, ReadRequest request)
    : place_(place), request_(std::move(request)), session_(std::make_unique<PortSession>(place, request_.port)) {
    report_.portNotes = session_->TimingNotes();
}

ReadJob::~ReadJob() = default;

RunEstimate ReadJob::Estimate() const {
    RunEstimate estimate = session_->EstimateReading();
    // A confirming read repeats the whole read, so the time doubles.
    if (request_.confirm) estimate.duration *= 2;
    return estimate;
}

const ReadReport& ReadJob::Run(JobObserver& observer) {
    const std::string& port = request_.port.name;
    WholeChipRead whole = ReadWholeChip(*session_, observer);
    report_.read = whole.read;
    report_.traceProblem = whole.traceProblem;
    report_.settleHint = whole.settleHint;
    const ChipReadOutcome& read = report_.read;
    if (EndedEarly(read, report_.outcome, report_.problem)) return report_;
    if (const ChipPresence presence = JudgePresence(read.contents); presence != ChipPresence::Answers) {
        report_.outcome = JobOutcome::ChipProblem;
        report_.problem = NoChipMessage(presence, port);
        return report_;
    }
    if (request_.confirm) {
        // The reads a second time: only what agrees is taken as good.
        const WholeChipRead again = ReadWholeChip(*session_, observer);
        if (again.traceProblem) report_.traceProblem = again.traceProblem;
        report_.confirmed = again.read.end == SessionEnd::Completed && again.read.contents.words == read.contents.words &&
                            again.read.contents.configurationWord == read.contents.configurationWord &&
                            again.read.contents.deviceId == read.contents.deviceId;
        if (again.read.end == SessionEnd::Interrupted) {
            report_.outcome = JobOutcome::Stopped;
            report_.problem = again.read.message;
            return report_;
        }
    }
    report_.summary = "Read " + std::to_string(kProgramWordCount) + " words and the configuration word " +
                      HexWord(read.contents.configurationWord) + " (device ID " + HexWord(read.contents.deviceId) +
                      ") from " + port;
    report_.image = ImageFromChip(read.contents);
    // Blank when every program word equals kWordMask; the configuration word is not looked at.
    report_.blank = std::all_of(read.contents.words.begin(), read.contents.words.end(),
                                [](std::uint16_t word) { return word == kWordMask; });
    report_.path = !request_.outputPath.empty()
                       ? request_.outputPath
                       : TimestampedPath(request_.folder, kReadBackPrefix, LocalTimestamp());
    // anyChip skips the device ID check altogether.
    const std::optional<std::string> refusal =
        request_.anyChip ? std::nullopt : RefuseDeviceId(read.contents.deviceId, port);
    if (refusal) {
        // Kept for a look, never where a good read or a backup would go.
        report_.doubtful = true;
        report_.outcome = JobOutcome::ChipProblem;
        report_.problem = *refusal;
        if (IsStandardOutputName(report_.path)) {
            report_.problem += " The image was not written.";
            return report_;
        }
        const auto dot = report_.path.rfind('.');
        const auto slash = report_.path.find_last_of("/\\");
        // The tag goes before the extension only when the last dot follows the last slash:
        // out/READ.HEX becomes out/READ-DOUBTFUL.HEX, while dir.v2/read becomes
        // dir.v2/read-DOUBTFUL.
        report_.path = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? report_.path.substr(0, dot) + "-DOUBTFUL" + report_.path.substr(dot)
                           : report_.path + "-DOUBTFUL";
        const FileAccess::NewFileResult made = place_.files.CreateNewFile(report_.path, report_.image->View(), true);
        // The report takes the path the file was made under, which may differ from the one asked
        // for; the outcome stays ChipProblem even when it was saved.
        report_.path = made.path;
        report_.written = made.written;
        report_.problem += made.written.failure ? " " + NotSavedSentence("The image read", made.path, made.written)
                                                : " The image read is kept as " + made.path +
                                                      " for a look; it is no backup.";
        return report_;
    }
    // An output path that was asked for is replaced if it exists; a timestamped one is only ever
    // made new.
    if (request_.outputPath.empty()) {
        // A name of its own, never one taken by another run meanwhile.
        const FileAccess::NewFileResult made = place_.files.CreateNewFile(report_.path, report_.image->View(), true);
        report_.path = made.path;
        report_.written = made.written;
    } else {
        report_.written = place_.files.ReplaceFile(report_.path, report_.image->View());
    }
    // A failed write sets the problem; a trace problem alone only changes the outcome and leaves
    // its message in traceProblem.
    if (report_.written.failure) {
        report_.outcome = JobOutcome::FileProblem;
        report_.problem = NotSavedSentence("The image", report_.path, report_.written);
    } else if (report_.traceProblem) {
        report_.outcome = JobOutcome::FileProblem;
    }
    return report_;
}

}  // namespace trovik
