#pragma once

#include <string>
#include <vector>

#include "actions/job.h"
#include "image/hex_export.h"
#include "settings/tracker_settings.h"

namespace trovik {

struct ExportReport {
    JobOutcome outcome = JobOutcome::Done;  // FileProblem: the template or the output
    std::string message;                    // "Hex file saved as OUTPUT.HEX." or what went wrong
    std::vector<std::string> notes;         // after a good export: what the user should know of the image
    bool templateProblem = false;           // the template could not be read or used
};

// "Create Hex File": the patched template, all 5801 bytes, replaces the
// output file in one step, so a failure leaves any earlier file as it was.
// Where the file could only be written in place, the message says so.
ExportReport ExportHexFile(FileAccess& files, const TrackerSettings& settings,
                           const std::string& templatePath = kTemplateFileName,
                           const std::string& outputPath = kOutputFileName);

}  // namespace trovik
