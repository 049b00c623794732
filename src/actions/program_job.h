#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actions/chip_image.h"
#include "actions/job.h"
#include "actions/run_estimate.h"
#include "image/chip_backup.h"
#include "programmer/programming_run.h"

namespace trovik {

// Where a programming run keeps what the chip held before.
struct BackupRequest {
    enum class Kind {
        Timestamped,  // a new TROVIK-BACKUP-<date>-<time>.HEX in `folder` ("-2", "-3" ... when taken)
        AtPath,       // `path`, which must not exist, then or later
        None,         // no backup: the protocol's loop, word by word
    };
    Kind kind = Kind::Timestamped;
    std::string path;
    std::string folder = ".";
};

struct ProgramRequest {
    ImageChoice image;
    PortRequest port;
    BackupRequest backup;
    bool anyChip = false;  // write a chip whatever its device ID says
};

struct ProgramReport {
    JobOutcome outcome = JobOutcome::Done;
    // What kept the run from starting, when something did.
    enum class Refusal {
        None,
        Image,        // the template or image could not be read or is damaged
        NoPort,       // the settings choose no port
        Trace,        // the trace file cannot be written
        BackupPlace,  // the backup cannot be saved where it would go
    };
    Refusal refusal = Refusal::None;
    // Why the job did not do what was asked: a sentence, or a few. For a
    // run that went to the chip, the run's own message.
    std::string problem;
    std::string port;           // the port the run used
    ProgrammingOutcome run;     // once the run went to the chip
    std::vector<std::string> notes;  // what the user should know of the image, after a good run
    std::string settleHint;     // after Verify Failed, on a USB adapter
    std::string backupPath;     // where the backup goes, once chosen
    std::optional<BackupOutcome> backup;  // once the run read the whole chip with a backup asked for
    // "'trovik-cli program --image B.HEX --port COM3' puts it back.", once
    // a backup is saved.
    std::string restoreAdvice;
    std::optional<std::string> traceProblem;
    std::vector<std::string> portNotes;  // of how the port's timing was chosen  // the trace could not be written after the run
};

// "Program PIC": the template patched with the settings (or an image as it
// is) programmed into the chip and verified, with a backup of what the chip
// held.
class ProgramJob {
public:
    ProgramJob(JobPlace& place, ProgramRequest request);
    ~ProgramJob();
    ProgramJob(const ProgramJob&) = delete;
    ProgramJob& operator=(const ProgramJob&) = delete;

    // Everything that can be checked before the port is opened: the image,
    // the port, the trace, the backup's place. False when the run cannot
    // start; the report says why.
    bool Check();
    // How long the run will take at most (every word programmed); after Check.
    RunEstimate Estimate() const;
    // The run, then the backup and the trace; after a successful Check.
    const ProgramReport& Run(JobObserver& observer);
    const ProgramReport& Report() const { return report_; }

private:
    JobPlace& place_;
    ProgramRequest request_;
    std::optional<ChipImage> image_;
    ProgramReport report_;
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace trovik
