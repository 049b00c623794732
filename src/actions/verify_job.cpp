/*
 * Verifies a chip in two steps that must come in order. Check loads the image, settles the port
 * and creates the PortSession. Run reads the whole chip through that session and compares it word
 * by word with the image. The report fills in at each step, so its outcome says which step ended
 * the job. Run relies on the image and session that only a successful Check sets.
 */
#include "actions/verify_job.h"

#include "actions/port_session.h"
#include "actions/read_job.h"

namespace trovik {

VerifyJob::VerifyJob(JobPlace& place, VerifyRequest request) : place_(place), request_(std::move(request)) {}

VerifyJob::~VerifyJob() = default;

bool VerifyJob::Check() {
    ChipImageLoad loaded = LoadChipImage(place_.files, request_.image);
    if (!loaded.image) {
        report_.outcome = JobOutcome::FileProblem;
        report_.problem = loaded.problem + " Nothing was read.";
        return false;
    }
    image_ = std::move(loaded.image);
    // With no port given, the one the image's settings choose is used.
    if (request_.port.name.empty()) {
        const PortChoice chosen = ChosenPort(request_.image.settings);
        if (chosen.name.empty()) {
            report_.outcome = JobOutcome::Refused;
            report_.problem = chosen.error;
            return false;
        }
        request_.port.name = chosen.name;
    }
    report_.port = request_.port.name;
    session_ = std::make_unique<PortSession>(place_, request_.port);
    report_.portNotes = session_->TimingNotes();
    return true;
}

const VerifyReport& VerifyJob::Run(JobObserver& observer) {
    const WholeChipRead whole = ReadWholeChip(*session_, observer);
    report_.read = whole.read;
    report_.traceProblem = whole.traceProblem;
    // When the read ended early, the report goes back as EndedEarly left it, and no comparison is
    // made.
    if (EndedEarly(report_.read, report_.outcome, report_.problem)) return report_;
    report_.differences = CompareChip(image_->words, report_.read.contents);
    if (report_.differences.empty()) {
        // A matching chip still ends as a file problem when the trace could not be written.
        report_.outcome = report_.traceProblem ? JobOutcome::FileProblem : JobOutcome::Done;
        return report_;
    }
    report_.outcome = JobOutcome::ChipProblem;
    // Presence is judged only on a mismatch; a settle hint is given only when a chip answered.
    report_.presence = JudgePresence(report_.read.contents);
    if (report_.presence == ChipPresence::Answers) report_.settleHint = whole.settleHint;
    return report_;
}

}  // namespace trovik
