/*
 * Tests the template reader and the checksum rewriter. HexImageFromText accepts only a
 * 5801-character text of 45-character data records ending in CR LF, and it names the first bad
 * line. RecomputeRecordChecksums rewrites records 1 to 23 only. The checked-in sample must match
 * what the generator program writes.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "image/hex_image.h"
#include "sample_template.h"
#include "support/run_program.h"

namespace trovik {
namespace {

using testing::SampleTemplate;
using testing::SampleTemplateText;

TEST(HexImage, HexDigitValue) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('a'), 10);
    // Characters that are not hex digits are not refused: 'G' gives 23 and NUL gives 208, each the
    // character minus '0' taken modulo 256.
    EXPECT_EQ(HexDigitValue('G'), 23);
    EXPECT_EQ(HexDigitValue('\0'), 208);
}

// Sets record r's byte count, address, type and data so that they sum to
// `sum`, with the checksum digits as given.
void SetRecord(HexImage& image, std::size_t r, const std::string& fields40, const std::string& checksum) {
    // A record starts every 45 characters. ':' sits at start, the 40 count, address, type and data
    // digits at start + 1, and the two checksum digits at start + 41.
    const std::size_t start = ImageRecord::Start(r);
    fields40.copy(&image.text[start + 1], 40);
    checksum.copy(&image.text[start + 41], 2);
}

std::string Checksum(const HexImage& image, std::size_t r) {
    return std::string(&image.text[ImageRecord::Start(r) + 41], 2);
}

TEST(HexImage, RecomputesChecksumsOfRecords1To23Only) {
    HexImage image = SampleTemplate();
    // Sum 0x00: checksum 00.
    SetRecord(image, 1, "10001000" + std::string(30, '0') + "E0", "FF");
    // Mixed case digits count by value; sum 0xF4 gives 0c, with its zero.
    SetRecord(image, 2, "10002000aBAb6E" + std::string(26, '0'), "00");
    // An untouched record's upper-case checksum comes back in lower case.
    SetRecord(image, 23, "10017000DB" + std::string(30, '0'), "A4");
    // Records 0 and 24 keep their checksums, even wrong ones.
    SetRecord(image, 0, "1000000000000000000000000000000000000000", "77");
    SetRecord(image, 24, "1001800000000000000000000000000000000000", "Zz");
    // The checksum is the two's complement of the byte sum. Record 2's bytes 10 20 AB AB 6E sum to
    // 0x1F4, low byte F4, and 0x100 - 0xF4 = 0x0c, written in lower case with its leading zero.
    RecomputeRecordChecksums(image);
    EXPECT_EQ(Checksum(image, 1), "00");
    EXPECT_EQ(Checksum(image, 2), "0c");
    EXPECT_EQ(Checksum(image, 23), "a4");
    EXPECT_EQ(Checksum(image, 0), "77");
    EXPECT_EQ(Checksum(image, 24), "Zz");
}

TEST(HexImage, SampleTemplateIsWhatItsGeneratorMakes) {
    EXPECT_FALSE(FindTemplateProblem(SampleTemplateText()));
    EXPECT_EQ(SampleTemplateText().size(), kTemplateImageSize);
    const std::filesystem::path folder = ::testing::TempDir();
    const std::string path = (folder / "generated.hex").string();
    const auto log = folder / "generated.log";
    ASSERT_EQ(testing::RunProgram(MAKE_SAMPLE_TEMPLATE, {path}, folder, log, log), 0);
    EXPECT_EQ(testing::ReadWholeFile(path), SampleTemplateText());
    // Only the log is removed, so generated.hex stays in the temp folder.
    std::filesystem::remove(log);
}

struct Damage {
    std::size_t offset;
    std::string replacement;
    std::string problem;
};

// gtest prints a parameter through PrintTo, so a failing case is named by its expected problem
// instead of its bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.problem; }

class TemplateDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(TemplateDamageTest, NamesTheFirstProblemAndItsLine) {
    std::string text = SampleTemplateText();
    const auto& d = GetParam();
    text.replace(d.offset, d.replacement.size(), d.replacement);
    const auto result = HexImageFromText(text, "TROVIK.HEX");
    EXPECT_FALSE(result.image);
    EXPECT_EQ(result.error, "The template TROVIK.HEX is not usable: " + d.problem + ".");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateDamageTest,
    ::testing::Values(
        Damage{0, ";", "line 1: the record does not begin with ':'"},
        Damage{45 * 3 + 12, "g", "line 4: character 13 of the record is not a hex digit"},
        Damage{45 * 3 + 41, " ", "line 4: character 42 of the record is not a hex digit"},
        Damage{45 * 5 + 1, "0F", "line 6: the record holds 15 data bytes, not 16"},
        Damage{45 * 7 + 7, "04", "line 8: the record is of type 04, not a data record (00)"},
        Damage{45 * 127 + 43, "\n\n", "line 128: the line is not 45 characters long with a CR LF line end"},
        Damage{45 * 2 + 9, "FF", "line 3: the record's checksum is e8 but should be 8d"}));

TEST(HexImage, ShortTemplateAndTrailingCharacters) {
    const std::string text = SampleTemplateText();
    auto result = HexImageFromText(text.substr(0, 5800), "T.HEX");
    // Length is judged on its own: 5800 characters are refused although every record in them is
    // intact.
    EXPECT_EQ(result.error, "The template T.HEX is not usable: it holds 5800 bytes, but a template holds 5801.");
    // The 41 characters after the records are copied, never checked; a
    // longer file contributes only its first 5801 characters.
    std::string odd = text.substr(0, kRecordsEnd) + std::string(41, '#') + "more";
    // 5801 - 41 = 5760 = 128 * 45, so the '#' fill exactly the characters after the 128 records,
    // and "more" lies past 5801.
    result = HexImageFromText(odd, "T.HEX");
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->View(), odd.substr(0, kTemplateImageSize));
}

// Line ends converted to LF (a checkout, an editor) are named as such,
// however many bytes remain.
TEST(HexImage, LfLineEndsAreNamedWithHowToConvert) {
    std::string lf;
    // Dropping every CR turns each CR LF into LF. The text lf + lf checks that the message does
    // not hinge on the text coming out short.
    for (char c : SampleTemplateText())
        if (c != '\r') lf += c;
    for (const std::string& text : {lf, lf + lf}) {
        EXPECT_EQ(HexImageFromText(text, "T.HEX").error,
                  "The template T.HEX is not usable: its lines end with LF where CR LF is needed (convert the file, "
                  "e.g. with unix2dos or sed -i 's/$/\\r/').");
    }
}

TEST(HexImage, ReadReportsAFileThatCannotBeRead) {
    testing::MemoryFiles files;
    // An empty MemoryFiles has no TROVIK.HEX, so its "No such file or directory" is quoted.
    const auto result = ReadTemplateImage(files, "TROVIK.HEX");
    EXPECT_FALSE(result.image);
    EXPECT_EQ(result.error, "The template TROVIK.HEX cannot be read: No such file or directory.");
}

}  // namespace
}  // namespace trovik
