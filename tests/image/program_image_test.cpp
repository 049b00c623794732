/*
 * Tests which hex files ReadProgramImage accepts as a program image. A backup, the sample template
 * and an image without a configuration word pass. Each altered layout is refused with an error
 * that starts with the file name and contains the expected problem. The texts are built either by
 * rebuilding images from the sample's word table or by editing the sample's text.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "image/image_words.h"
#include "image/program_image.h"
#include "image/sample_template.h"

namespace trovik {
namespace {

using testing::MemoryFiles;

// A backup as this version writes it: every word, the configuration word,
// the device ID after the end-of-file record.
std::string Backup() {
    const HexImage sample = testing::SampleTemplate();
    ChipContents chip;
    chip.words = BuildWordTable(sample);
    // This differs from the sample's 0x3FF2, so the case shows that the word is read from the
    // backup itself.
    chip.configurationWord = 0x3F71;
    chip.deviceId = 0x0563;
    return std::string(ImageFromChip(chip).View());
}

// What an earlier version kept of a run that stopped after 300 words.
std::string EarlierPartialBackup(bool withNul) {
    WordTable words = BuildWordTable(testing::SampleTemplate());
    // Every word from 300 to the last, 1023 as the expected message has it, becomes kWordMask.
    for (std::size_t i = 300; i < words.size(); ++i) words[i] = kWordMask;
    // The records and the end-of-file record, then line ends to 5800
    // characters, and a NUL.
    std::string text(ImageFromWords(words, std::nullopt).View().substr(0, kRecordsEnd + 13));
    for (int i = 0; i < 13; ++i) text += "\r\n";
    text += '\n';
    if (withNul) text += '\0';
    return text;
}

std::string SwapLines(std::string text, std::size_t a, std::size_t b) {
    // Lines are cut as kRecordLength characters from the start, so a and b are zero-based record
    // numbers within the fixed-length records.
    const std::string first = text.substr(a * kRecordLength, kRecordLength);
    const std::string second = text.substr(b * kRecordLength, kRecordLength);
    text.replace(a * kRecordLength, kRecordLength, second);
    text.replace(b * kRecordLength, kRecordLength, first);
    return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced, and from must occur in text.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(ReadProgramImage, TakesOnlyWhatItCanProgramAsItIs) {
    struct Case {
        std::string name;
        std::function<std::string()> text;
        std::optional<std::uint16_t> configuration;  // when accepted
        std::string problem;                        // part of the message, empty when accepted
    };
    const std::string eof = ":00000001FF\r\n";
    const Case cases[] = {
        {"a backup", Backup, 0x3F71, ""},
        {"the sample template", testing::SampleTemplateText, 0x3FF2, ""},
        {"an image without a configuration word",
         [] { return std::string(ImageFromWords(BuildWordTable(testing::SampleTemplate()), std::nullopt).View()); },
         std::nullopt, ""},
        {"two data records swapped", [] { return SwapLines(testing::SampleTemplateText(), 3, 4); }, std::nullopt,
         "line 4 holds the bytes for address 0040, but line 4 must hold those for 0030 (words 24 to 31)"},
        {"a configuration record with a bad checksum",
         [] { return Replace(testing::SampleTemplateText(), ":02400E00F23F7F", ":02400E00F23F7E"); }, std::nullopt,
         "line 129: the record's checksum does not add up"},
        {"the configuration record after the end-of-file record",
         [&eof] {
             return Replace(testing::SampleTemplateText(), ":02400E00F23F7F\r\n" + eof, eof + ":02400E00F23F7F\r\n");
         },
         std::nullopt, "line 130: something other than line ends follows the end-of-file record"},
        {"data after the end-of-file record",
         [&eof] { return Replace(testing::SampleTemplateText(), eof + "\r\n", eof + "x\n"); }, std::nullopt,
         "line 131: something other than line ends follows"},
        {"data after character 5801", [] { return testing::SampleTemplateText() + ":0400000012345678E8\r\n"; },
         std::nullopt, "follows the end-of-file record"},
        {"a record of another type",
         [] { return Replace(testing::SampleTemplateText(), ":02400E00F23F7F", ":020000040000FA"); }, std::nullopt,
         "line 129: a record of type 04 for byte address 0000 stands after the program words"},
        {"no end-of-file record", [&eof] { return Replace(testing::SampleTemplateText(), eof, "\r\n\r\n\r\n\r\n\r\n\r\n\n"); },
         std::nullopt, "the end-of-file record (:00000001FF) is missing"},
        {"an earlier partial backup", [] { return EarlierPartialBackup(true); }, std::nullopt,
         "it lacks the configuration word, and maybe words 300 to 1023"},
        {"an earlier partial backup without its NUL", [] { return EarlierPartialBackup(false); }, std::nullopt,
         "it lacks the configuration word, and maybe words 300 to 1023"},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        // The text is built here, while eof, captured by reference, is still in scope.
        files.files["image.hex"] = c.text();
        const ProgramImageRead read = ReadProgramImage(files, "image.hex");
        if (c.problem.empty()) {
            EXPECT_TRUE(read.image) << c.name << ": " << read.error;
            EXPECT_EQ(read.configurationWord, c.configuration) << c.name;
        } else {
            EXPECT_FALSE(read.image) << c.name;
            EXPECT_NE(read.error.find(c.problem), std::string::npos) << c.name << ": " << read.error;
            EXPECT_TRUE(read.error.starts_with("image.hex")) << read.error;
        }
    }
}

}  // namespace
}  // namespace trovik
