#include "actions/program_job.h"

#include <exception>

#include "actions/port_session.h"
#include "platform/local_time.h"

namespace trovik {

struct ProgramJob::Session {
    explicit Session(JobPlace& place, const PortRequest& port) : ports(place, port) {}
    PortSession ports;
};

ProgramJob::ProgramJob(JobPlace& place, ProgramRequest request) : place_(place), request_(std::move(request)) {}

ProgramJob::~ProgramJob() = default;

bool ProgramJob::Check() {
    auto refuse = [this](JobOutcome outcome, ProgramReport::Refusal refusal, std::string problem) {
        report_.outcome = outcome;
        report_.refusal = refusal;
        report_.problem = std::move(problem);
        return false;
    };
    ChipImageLoad loaded = LoadChipImage(place_.files, request_.image);
    if (!loaded.image)
        return refuse(JobOutcome::FileProblem, ProgramReport::Refusal::Image, loaded.problem + " Nothing was programmed.");
    image_ = std::move(loaded.image);

    if (request_.port.name.empty()) {
        const PortChoice chosen = ChosenPort(request_.image.settings);
        if (chosen.name.empty()) return refuse(JobOutcome::Refused, ProgramReport::Refusal::NoPort, chosen.error);
        request_.port.name = chosen.name;
    }
    report_.port = request_.port.name;

    // What can be checked goes before the port is opened.
    session_ = std::make_unique<Session>(place_, request_.port);
    if (auto problem = session_->ports.CheckTrace())
        return refuse(JobOutcome::FileProblem, ProgramReport::Refusal::Trace, *problem);
    switch (request_.backup.kind) {
        case BackupRequest::Kind::None: break;
        case BackupRequest::Kind::AtPath: report_.backupPath = request_.backup.path; break;
        case BackupRequest::Kind::Timestamped:
            report_.backupPath =
                NewTimestampedPath(place_.files, request_.backup.folder, kBackupPrefix, LocalTimestamp());
            break;
    }
    if (!report_.backupPath.empty())
        if (auto problem = place_.files.CheckNewFile(report_.backupPath))
            return refuse(JobOutcome::FileProblem, ProgramReport::Refusal::BackupPlace, *problem);
    return true;
}

RunEstimate ProgramJob::Estimate() const {
    return session_->ports.EstimateProgramming(image_->words, request_.backup.kind != BackupRequest::Kind::None);
}

const ProgramReport& ProgramJob::Run(JobObserver& observer) {
    PortSession& ports = session_->ports;
    ports.PrepareToRun();
    PacedObserver paced(observer);
    ProgrammingOutcome& run = report_.run;
    try {
        run = RunProgramming(image_->words, report_.port, ports.Ports(), ports.Timing(), paced,
                             {.readForBackup = request_.backup.kind != BackupRequest::Kind::None});
        // What the chip held exists nowhere else now.
        if (!report_.backupPath.empty() && run.ChangedTheChip())
            report_.backup = SaveChipBackup(place_.files, report_.backupPath, run.before);
    } catch (const std::exception& e) {
        run = {};
        run.message = std::string("The run stopped: ") + e.what() +
                      ". The chip was taken out of program mode and the port closed.";
    }
    report_.traceProblem = ports.WriteTrace();
    report_.problem = run.message;

    switch (run.status) {
        case ProgrammingStatus::Programmed:
            report_.outcome = JobOutcome::Done;
            report_.notes = image_->notes;
            break;
        case ProgrammingStatus::VerifyFailed:
            report_.outcome = JobOutcome::ChipProblem;
            report_.settleHint = ports.SettleHint();
            break;
        case ProgrammingStatus::NoChip: report_.outcome = JobOutcome::ChipProblem; break;
        case ProgrammingStatus::BadWords: report_.outcome = JobOutcome::FileProblem; break;
        case ProgrammingStatus::PortError: report_.outcome = JobOutcome::PortProblem; break;
        case ProgrammingStatus::Interrupted: report_.outcome = JobOutcome::Stopped; break;
    }
    const bool backupFailed = report_.backup && report_.backup->kind == BackupOutcome::Kind::Failed;
    if (report_.outcome == JobOutcome::Done && (backupFailed || report_.traceProblem))
        report_.outcome = JobOutcome::FileProblem;
    return report_;
}

}  // namespace trovik
