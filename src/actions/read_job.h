#pragma once

#include <memory>
#include <optional>
#include <string>

#include "actions/job.h"
#include "actions/run_estimate.h"
#include "image/hex_image.h"
#include "programmer/chip_reader.h"

namespace trovik {

struct ReadRequest {
    PortRequest port;
    // Where the image read is kept: `outputPath`, or when that is empty a
    // new TROVIK-READ-<date>-<time>.HEX in `folder`. Only a complete read
    // of a chip that answered is kept.
    std::string outputPath;
    std::string folder = ".";
    // Take the read as good whatever device ID the chip answers with.
    bool anyChip = false;
    // Read the whole chip a second time and compare, word for word: a read
    // that may serve as a template must be one the adapter got right.
    bool confirm = false;
};

inline constexpr char kBlankChip[] = "The chip is blank: every word reads 3FFF.";

struct ReadReport {
    JobOutcome outcome = JobOutcome::Done;
    // Why nothing was read or kept: a sentence or a few.
    std::string problem;
    ChipReadOutcome read;
    // "Read 1024 words and the configuration word 0x3ff2 (device ID 0x0560)
    // from COM1", once the chip was read.
    std::string summary;
    std::optional<HexImage> image;  // what was read, once a chip answered
    // The device ID is no PIC16F84A's: the image is kept under a name that
    // says so (READ-DOUBTFUL.HEX), and `problem` says why.
    bool doubtful = false;
    // Asked to confirm: a second read agreed word for word.
    bool confirmed = false;
    // Every program word reads 0x3FFF: the chip was erased, or never
    // programmed.
    bool blank = false;
    std::string path;               // where it was to be kept
    FileAccess::WriteResult written;
    std::string settleHint;  // for a USB adapter, how to find its settle time
    std::optional<std::string> traceProblem;
    std::vector<std::string> portNotes;  // of how the port's timing was chosen
};

// "Read PIC" and `trovik-cli read`: every program word, the device ID and
// the configuration word, kept as an image in the template's geometry.
// Nothing is written to the chip.
class ReadJob {
public:
    ReadJob(JobPlace& place, ReadRequest request);
    ~ReadJob();
    ReadJob(const ReadJob&) = delete;
    ReadJob& operator=(const ReadJob&) = delete;

    RunEstimate Estimate() const;
    const ReadReport& Run(JobObserver& observer);
    const ReadReport& Report() const { return report_; }

private:
    JobPlace& place_;
    ReadRequest request_;
    ReadReport report_;
    std::unique_ptr<class PortSession> session_;
};

// Reads the whole chip on a port: for read and verify alike. The trace is
// written afterwards; `traceProblem` says when it could not be.
struct WholeChipRead {
    ChipReadOutcome read;
    std::optional<std::string> traceProblem;
    std::string settleHint;
};
WholeChipRead ReadWholeChip(PortSession& session, JobObserver& observer);

}  // namespace trovik
