/*
 * Runs "Program PIC" in calls that must come in order. Check loads the image, picks the port,
 * opens a PortSession and checks the trace and the backup's place, filling the report with a
 * refusal when anything fails. Estimate and Run rely on the image and session that a successful
 * Check sets. Run hands the image to RunProgramming, which reads the chip first when a backup is
 * asked for and calls back to save it before the first write, then turns the run's status into the
 * job's outcome.
 */
#include "actions/program_job.h"

#include <exception>

#include "actions/port_session.h"
#include "platform/local_time.h"
#include "text/hex_text.h"

namespace trovik {
namespace {

// A path as a shell takes it back: quoted when it holds a blank or
// something a shell would read otherwise.
std::string ShellWord(const std::string& text) {
    // A text with none of these characters is returned as it is; otherwise it is wrapped in double
    // quotes, with ", \, $ and ` escaped: my file.hex becomes "my file.hex", a$b.hex becomes
    // "a\$b.hex".
    if (text.find_first_of(" \t'\"$`\\&;|<>()*?[]#~") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// Holds the PortSession behind a pointer so the header needs no PortSession type; made in Check,
// after the image loads and the port is known.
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

    // With no port asked for, the one the image's settings choose is used; when none is chosen the
    // job is refused with the chooser's own error.
    if (request_.port.name.empty()) {
        const PortChoice chosen = ChosenPort(request_.image.settings);
        if (chosen.name.empty()) return refuse(JobOutcome::Refused, ProgramReport::Refusal::NoPort, chosen.error);
        request_.port.name = chosen.name;
    }
    report_.port = request_.port.name;

    // What can be checked goes before the port is opened. The backup's
    // name is taken only when the file is made; a place where no file can
    // be made is refused now.
    session_ = std::make_unique<Session>(place_, request_.port);
    report_.portNotes = session_->ports.TimingNotes();
    if (auto problem = session_->ports.CheckTrace())
        return refuse(JobOutcome::FileProblem, ProgramReport::Refusal::Trace, *problem);
    switch (request_.backup.kind) {
        case BackupRequest::Kind::None: break;
        case BackupRequest::Kind::AtPath: report_.backupPath = request_.backup.path; break;
        case BackupRequest::Kind::Timestamped:
            report_.backupPath = TimestampedPath(request_.backup.folder, kBackupPrefix, LocalTimestamp());
            break;
    }
    const bool numbered = request_.backup.kind == BackupRequest::Kind::Timestamped;
    // A timestamped path that already exists is not checked, as the save is told the path is
    // timestamped; any other path must be creatable as a new file now.
    if (!report_.backupPath.empty() && !(numbered && place_.files.Exists(report_.backupPath)))
        if (auto problem = place_.files.CheckNewFile(report_.backupPath))
            return refuse(JobOutcome::FileProblem, ProgramReport::Refusal::BackupPlace, *problem);
    return true;
}

RunEstimate ProgramJob::Estimate() const {
    // A backup adds a full read before the writes, so the estimate counts one whenever a backup is
    // asked for.
    return session_->ports.EstimateProgramming(image_->words, request_.backup.kind != BackupRequest::Kind::None);
}

const ProgramReport& ProgramJob::Run(JobObserver& observer) {
    PortSession& ports = session_->ports;
    const bool withBackup = request_.backup.kind != BackupRequest::Kind::None;
    // The estimate keeps the time left from falling too low; with a backup the pace counts two
    // passes, the reading and the writing.
    PacedObserver paced(observer, ports.Timing(), Estimate().duration, withBackup);
    ProgrammingOutcome& run = report_.run;
    ProgrammingOptions options;
    options.readFirst = withBackup;
    options.anyChip = request_.anyChip;
    if (withBackup) {
        // In program mode, between the reading and the first write: the
        // backup is on disk, whole, before anything changes on the chip.
        options.keep = [this](const ChipContents& held) {
            const ChipWords& words = image_->words;
            // No backup when every program word matches and the image carries no configuration
            // word or one equal to the chip's. An empty return lets the run go on; a failed save
            // hands its message back to the run.
            if (held.words == words.program && (!words.configuration || *words.configuration == held.configurationWord)) {
                report_.backup = BackupOutcome{BackupOutcome::Kind::NotNeeded, report_.backupPath,
                                               "The chip already held this image, so it needed no backup."};
                return std::string();
            }
            report_.backup = SaveChipBackup(place_.files, report_.backupPath,
                                            request_.backup.kind == BackupRequest::Kind::Timestamped, held);
            // The report takes the path the save used, which may differ from the one chosen in
            // Check.
            report_.backupPath = report_.backup->path;
            return report_.backup->kind == BackupOutcome::Kind::Failed ? report_.backup->message : std::string();
        };
    }
    try {
        // The machine kept awake and, on real time, the priority raised, for
        // the run and no longer.
        const RunPowerGuard power(ports.SleepsForReal());
        run = RunProgramming(image_->words, report_.port, ports.Ports(), ports.Timing(), paced, options);
    } catch (const std::exception& e) {
        // The outcome is cleared so nothing of the interrupted run is reported beside the
        // exception's message.
        run = {};
        run.message = std::string("The run stopped: ") + e.what() +
                      ". The chip was taken out of program mode and the port closed.";
    }
    report_.traceProblem = ports.WriteTrace();
    report_.problem = run.message;
    // The way back is offered only for a saved backup, not when none was needed or the save
    // failed.
    if (report_.backup && report_.backup->kind == BackupOutcome::Kind::Saved)
        report_.restoreAdvice = "'trovik-cli program --image " + ShellWord(report_.backupPath) + " --port " +
                                ShellWord(report_.port) + "' puts it back.";

    switch (run.status) {
        case ProgrammingStatus::Programmed:
            report_.outcome = JobOutcome::Done;
            report_.notes = image_->notes;
            break;
        case ProgrammingStatus::VerifyFailed:
            report_.outcome = JobOutcome::ChipProblem;
            // The configuration word the chip held is added only when that word failed to verify
            // and the run kept what it held before; the backup is named only if one was saved.
            if (run.configurationFailed && run.held)
                report_.problem += "\nThe chip held the configuration word " + HexWord(run.held->configurationWord) +
                                   " before" +
                                   (report_.backup && report_.backup->kind == BackupOutcome::Kind::Saved
                                        ? ", as the backup " + report_.backupPath + " holds it."
                                        : ".");
            report_.settleHint = ports.SettleHint();
            break;
        case ProgrammingStatus::NoChip:
        case ProgrammingStatus::WrongDevice: report_.outcome = JobOutcome::ChipProblem; break;
        case ProgrammingStatus::NotKept:
            report_.outcome = JobOutcome::FileProblem;
            // NotKept replaces the run's message rather than adding to it.
            report_.problem = run.message + " Nothing was written to the chip; it was taken out of program mode.";
            break;
        case ProgrammingStatus::BadWords: report_.outcome = JobOutcome::FileProblem; break;
        case ProgrammingStatus::PortError: report_.outcome = JobOutcome::PortProblem; break;
        case ProgrammingStatus::Interrupted: report_.outcome = JobOutcome::Stopped; break;
    }
    // A trace that could not be written turns only a programmed chip into a FileProblem; any other
    // outcome stays.
    if (report_.outcome == JobOutcome::Done && report_.traceProblem) report_.outcome = JobOutcome::FileProblem;
    return report_;
}

}  // namespace trovik
