#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/chip_image.h"
#include "actions/job.h"
#include "programmer/chip_reader.h"

namespace trovik {

struct VerifyRequest {
    ImageChoice image;
    PortRequest port;
};

struct VerifyReport {
    JobOutcome outcome = JobOutcome::Done;
    std::string problem;  // why the chip could not be compared
    std::string port;     // the port the chip was read on
    ChipReadOutcome read;
    // The words the chip holds otherwise than the image, in address order,
    // the configuration word last; empty when it holds the image.
    std::vector<WordDifference> differences;
    ChipPresence presence = ChipPresence::Answers;
    std::string settleHint;
    std::optional<std::string> traceProblem;
    std::vector<std::string> portNotes;  // of how the port's timing was chosen
};

// `trovik-cli verify`: the chip read back and compared word by word with
// the image "Program PIC" would write (or an image as it is). Nothing is
// written to the chip.
class VerifyJob {
public:
    VerifyJob(JobPlace& place, VerifyRequest request);
    ~VerifyJob();
    VerifyJob(const VerifyJob&) = delete;
    VerifyJob& operator=(const VerifyJob&) = delete;

    // The image and the port, before the port is opened.
    bool Check();
    const VerifyReport& Run(JobObserver& observer);
    const VerifyReport& Report() const { return report_; }

private:
    JobPlace& place_;
    VerifyRequest request_;
    std::optional<ChipImage> image_;
    VerifyReport report_;
    std::unique_ptr<class PortSession> session_;
};

}  // namespace trovik
