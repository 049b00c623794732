#include <gtest/gtest.h>

#include "image/settings_block.h"
#include "image/hex_export.h"
#include "sample_template.h"

namespace trovik {
namespace {

TEST(HexExport, WritesThePatchedTemplate) {
    testing::MemoryFiles files;
    files.files["TROVIK.HEX"] = testing::SampleTemplateText() + "extra bytes past 5801";
    const auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, ExportStatus::Saved);
    EXPECT_EQ(result.message, "Hex file saved as OUTPUT.HEX.");
    EXPECT_EQ(files.files["OUTPUT.HEX"],
              std::string(BuildPatchedImage(testing::SampleTemplate(), TrackerSettings()).View()));
    EXPECT_EQ(ExportHexFile(files, TrackerSettings(), "TROVIK.HEX", "out/new.hex").message,
              "Hex file saved as out/new.hex.");
}

TEST(HexExport, MissingTemplateWritesNothing) {
    testing::MemoryFiles files;
    auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, ExportStatus::TemplateProblem);
    EXPECT_EQ(result.message,
              "The template TROVIK.HEX cannot be read: No such file or directory. Nothing was written.");
    EXPECT_FALSE(files.files.count("OUTPUT.HEX"));
}

// The platform's answer to the write, and the message the user gets.
struct WriteOutcome {
    FileAccess::WriteResult written;
    ExportStatus status;
    std::string message;
};

void PrintTo(const WriteOutcome& o, std::ostream* os) { *os << o.message; }

class HexExportWriteTest : public ::testing::TestWithParam<WriteOutcome> {};

TEST_P(HexExportWriteTest, SaysWhatBecameOfTheFile) {
    testing::MemoryFiles files;
    files.files["TROVIK.HEX"] = testing::SampleTemplateText();
    files.writeResult = GetParam().written;
    const auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexExportWriteTest,
    ::testing::Values(
        WriteOutcome{{"No space left on device", true, ""}, ExportStatus::OutputProblem,
                     "The hex file OUTPUT.HEX could not be saved: No space left on device. "
                     "Any earlier OUTPUT.HEX is unchanged."},
        // Written in place: a failure may have touched the earlier file.
        WriteOutcome{{"it failed; the file may now be incomplete", false, ""}, ExportStatus::OutputProblem,
                     "The hex file OUTPUT.HEX could not be saved: it failed; the file may now be incomplete."},
        WriteOutcome{{std::nullopt, true, "It was written in place, not atomically: its folder cannot be written."},
                     ExportStatus::Saved,
                     "Hex file saved as OUTPUT.HEX. It was written in place, not atomically: its folder cannot be "
                     "written."}));

}  // namespace
}  // namespace trovik
