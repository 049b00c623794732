#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "text/hex_text.h"
#include "programmer/word_table.h"

namespace trovik {

// The template's geometry: 128 Intel HEX data records of 16 bytes, each a
// line of exactly 45 characters, holding program words 0 to 1023 in order,
// then 41 characters that end the file and are copied as they are.
inline constexpr std::size_t kTemplateImageSize = 5801;
inline constexpr std::size_t kRecordLength = 45;
inline constexpr std::size_t kRecordCount = 128;
inline constexpr std::size_t kWordsPerRecord = 8;
static_assert(kRecordCount * kWordsPerRecord == kProgramWordCount);
inline constexpr std::size_t kRecordsEnd = kRecordCount * kRecordLength;  // 5760

inline constexpr const char* kTemplateFileName = "TROVIK.HEX";

// Record r begins at character 45r; word w of it at 45r + 9 + 4w.
struct ImageRecord {
    static constexpr std::size_t kByteCount = 1;
    static constexpr std::size_t kAddress = 3;
    static constexpr std::size_t kType = 7;
    static constexpr std::size_t kData = 9;
    static constexpr std::size_t kChecksum = 41;
    static constexpr std::size_t kLineEnd = 43;

    static constexpr std::size_t Start(std::size_t record) { return record * kRecordLength; }
    // The first of the two characters of program word n's low byte; the
    // high byte follows it.
    static constexpr std::size_t LowByteOffset(std::size_t word) {
        return Start(word / kWordsPerRecord) + kData + 4 * (word % kWordsPerRecord);
    }
};

// The text of an image in the template's geometry: the template itself,
// an export, a read-back or a backup.
struct HexImage {
    std::array<char, kTemplateImageSize> text{};

    std::string_view View() const { return {text.data(), text.size()}; }
    bool operator==(const HexImage&) const = default;
};

// Rewrites the checksums of records 1 to 23 in lower case.
void RecomputeRecordChecksums(HexImage& image);

// The first thing wrong with a template's text, with the line it is on,
// or nullopt when records 0 to 127 all have the geometry and checksums
// the image needs. Characters 5760 to 5800 are not looked at.
std::optional<std::string> FindTemplateProblem(std::string_view text);

// Whether a file's bytes are an image rather than a settings file: Intel
// HEX begins with ':'.
inline bool LooksLikeHexImage(std::string_view bytes) { return !bytes.empty() && bytes.front() == ':'; }

struct HexImageRead {
    std::optional<HexImage> image;
    std::string error;  // a sentence for the user that names the file
};

// What a file is to the user, for the messages about it.
enum class ImageRole {
    Template,  // "The template TROVIK.HEX is not usable: ..."
    Image,     // "back.hex is not an image in the template's geometry ..."
};

// Makes an image from the bytes of a file named `name`, with the
// template's checks.
HexImageRead HexImageFromText(std::string_view text, const std::string& name, ImageRole role = ImageRole::Template);
// Reads and checks a file in the template's geometry.
HexImageRead ReadHexImage(FileAccess& files, const std::string& path, ImageRole role);
// Reads and checks the template file.
HexImageRead ReadTemplateImage(FileAccess& files, const std::string& path = kTemplateFileName);

}  // namespace trovik
