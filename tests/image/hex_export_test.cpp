/*
 * Tests the export path over in-memory files. The template is read, patched as BuildPatchedImage
 * does and saved under the output name. Each failure leaves the output untouched and says which
 * file failed and why.
 */
#include <gtest/gtest.h>

#include "image/settings_block.h"
#include "image/hex_export.h"
#include "sample_template.h"

namespace trovik {
namespace {

TEST(HexExport, WritesThePatchedTemplate) {
    testing::MemoryFiles files;
    // Characters past the template's 5801 are dropped, so the saved file still equals the patched
    // sample exactly.
    files.files["TROVIK.HEX"] = testing::SampleTemplateText() + "extra bytes past 5801";
    const auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, ExportStatus::Saved);
    EXPECT_EQ(result.message, "Hex file saved as OUTPUT.HEX.");
    EXPECT_EQ(files.files["OUTPUT.HEX"],
              std::string(BuildPatchedImage(testing::SampleTemplate(), TrackerSettings()).View()));
    // The third and fourth arguments name the template and the output, and the message quotes the
    // output path as given.
    EXPECT_EQ(ExportHexFile(files, TrackerSettings(), "TROVIK.HEX", "out/new.hex").message,
              "Hex file saved as out/new.hex.");
}

TEST(HexExport, FailuresWriteNothingAndSayWhy) {
    testing::MemoryFiles files;
    auto result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, ExportStatus::TemplateProblem);
    EXPECT_EQ(result.message,
              "The template TROVIK.HEX cannot be read: No such file or directory. Nothing was written.");
    EXPECT_FALSE(files.files.count("OUTPUT.HEX"));

    files.files["TROVIK.HEX"] = testing::SampleTemplateText();
    files.writeFailure = "No space left on device";
    result = ExportHexFile(files, TrackerSettings());
    EXPECT_EQ(result.status, ExportStatus::OutputProblem);
    EXPECT_EQ(result.message,
              "The hex file OUTPUT.HEX could not be saved: No space left on device. "
              "Any earlier OUTPUT.HEX is unchanged.");
}

}  // namespace
}  // namespace trovik
