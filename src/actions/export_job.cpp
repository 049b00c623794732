/*
 * Builds the patched template and writes it over the output file. Each failure becomes a
 * FileProblem report with a sentence for the user.
 */
#include "actions/export_job.h"

#include "files/saved_file.h"
#include "image/settings_block.h"

namespace trovik {

ExportReport ExportHexFile(FileAccess& files, const TrackerSettings& settings, const std::string& templatePath,
                           const std::string& outputPath) {
    HexImageRead built = BuildImageFromTemplate(files, settings, templatePath);
    // Only a failed build sets templateProblem; a failed write leaves it false.
    if (!built.image) return {JobOutcome::FileProblem, built.error + " Nothing was written.", {}, true};
    const FileAccess::WriteResult written = files.ReplaceFile(outputPath, built.image->View());
    if (written.failure)
        return {JobOutcome::FileProblem,
                NotSavedSentence("The hex file", outputPath, written, PathInSentence::InSubject), {}};
    return {JobOutcome::Done, SavedSentence("Hex file", outputPath, written), ImageNotes(*built.image, settings)};
}

}  // namespace trovik
