/*
 * Checks ExportHexFile against in-memory files. A readable template is patched with the settings
 * and saved, and a missing template leaves no output. Each answer the platform can give to the
 * save becomes an outcome and a message. The parameterized suite hands MemoryFiles a canned
 * WriteResult, so one test body covers a failed atomic save, a failed in-place save and a save
 * that succeeded with a note.
 */
#include <gtest/gtest.h>

#include "image/settings_block.h"
#include "actions/export_job.h"
#include "image/sample_template.h"

namespace trovik {
namespace {

TEST(ExportJob, WritesThePatchedTemplate) {
    testing::MemoryFiles files;
    // Bytes are appended after the template's end, but the expected output is built from
    // SampleTemplate alone, so the check holds only if the export leaves out whatever follows the
    // template.
    files.files["TROVIK.HEX"] = testing::SampleTemplateText() + "extra bytes past 5801";
    const auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.outcome, JobOutcome::Done);
    EXPECT_EQ(result.message, "Hex file saved as OUTPUT.HEX.");
    EXPECT_EQ(files.files["OUTPUT.HEX"],
              std::string(BuildPatchedImage(testing::SampleTemplate(), TrackerSettings()).View()));
    // With explicit template and output paths, the message names the given output path instead of
    // OUTPUT.HEX.
    EXPECT_EQ(ExportHexFile(files, TrackerSettings(), "TROVIK.HEX", "out/new.hex").message,
              "Hex file saved as out/new.hex.");
}

TEST(ExportJob, MissingTemplateWritesNothing) {
    testing::MemoryFiles files;
    auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.outcome, JobOutcome::FileProblem);
    EXPECT_EQ(result.message,
              "The template TROVIK.HEX cannot be read: No such file or directory. Nothing was written.");
    // A failed template read must leave no OUTPUT.HEX at all, not even an empty one.
    EXPECT_FALSE(files.files.count("OUTPUT.HEX"));
}

// The platform's answer to the write, and the message the user gets.
struct WriteOutcome {
    FileAccess::WriteResult written;
    JobOutcome outcome;
    std::string message;
};

// Lets gtest show a failing case by its expected message instead of raw bytes.
void PrintTo(const WriteOutcome& o, std::ostream* os) { *os << o.message; }

class ExportJobWriteTest : public ::testing::TestWithParam<WriteOutcome> {};

TEST_P(ExportJobWriteTest, SaysWhatBecameOfTheFile) {
    testing::MemoryFiles files;
    files.files["TROVIK.HEX"] = testing::SampleTemplateText();
    // The template reads as usual; only the answer to the save changes from case to case.
    files.writeResult = GetParam().written;
    const auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_EQ(result.message, GetParam().message);
}

// The three cases follow the WriteResult's fields. An error with the second field true adds that
// the earlier OUTPUT.HEX is unchanged. The same error with it false omits that sentence. No error
// but a note gives Done with the note appended to the usual message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportJobWriteTest,
    ::testing::Values(
        WriteOutcome{{"No space left on device", true, ""}, JobOutcome::FileProblem,
                     "The hex file OUTPUT.HEX could not be saved: No space left on device. "
                     "Any earlier OUTPUT.HEX is unchanged."},
        // Written in place: a failure may have touched the earlier file.
        WriteOutcome{{"it failed; the file may now be incomplete", false, ""}, JobOutcome::FileProblem,
                     "The hex file OUTPUT.HEX could not be saved: it failed; the file may now be incomplete."},
        WriteOutcome{{std::nullopt, true, "It was written in place, not atomically: its folder cannot be written."},
                     JobOutcome::Done,
                     "Hex file saved as OUTPUT.HEX. It was written in place, not atomically: its folder cannot be "
                     "written."}));

}  // namespace
}  // namespace trovik
