/*
 * Validates text laid out in the template's fixed geometry, loads it into a HexImage and redoes
 * record checksums after patching. ReadTemplateImage and ReadHexImage read a file through
 * FileAccess and pass its bytes to HexImageFromText. That function copies the bytes into an image
 * only when FindTemplateProblem finds nothing wrong in records 0 to 127. Each record is first
 * tested by RecordIsSound in one table-driven pass, and only a failing record is re-examined by
 * RecordProblem to word its first fault.
 */
#include "image/hex_image.h"

#include <array>

namespace trovik {

namespace {

// Hex digit values by character, for the one pass over every record;
// 0xFF for anything that is not a hex digit.
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
    // Each of the 256 entries gets HexDigitOf's value, or 0xFF where that is negative; being
    // constexpr, the table is made at compile time.
    std::array<std::uint8_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        const int value = HexDigitOf(static_cast<char>(c));
        table[c] = value < 0 ? 0xFF : static_cast<std::uint8_t>(value);
    }
    return table;
}
constexpr auto kHexTable = MakeHexTable();


// The 8-bit sum of the byte count, address, type and data bytes.
std::uint8_t RecordSum(std::string_view text, std::size_t start) {
    // Fast path by table; a record holding a character that is not a hex
    // digit (only an unchecked image can) is summed by HexDigitValue's rule.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + start + 1;
    unsigned sum = 0;
    unsigned invalid = 0;
    // The forty characters after the ':' are twenty bytes: count, two address bytes, type and
    // sixteen data bytes, with the checksum left out. Digits give 0 to 15, so only a 0xFF entry
    // can set a bit of 0xF0 in invalid.
    for (std::size_t k = 0; k < 40; k += 2) {
        invalid |= kHexTable[p[k]] | kHexTable[p[k + 1]];
        sum += 16u * kHexTable[p[k]] + kHexTable[p[k + 1]];
    }
    if (invalid & 0xF0u) {
        sum = 0;
        for (std::size_t k = 0; k < 20; ++k) sum += HexByteAt(text, start + 1 + 2 * k);
    }
    // Only the low eight bits count: a sum of 0x2C3 gives 0xC3, whose checksum is then 0x100 -
    // 0xC3 = 0x3D.
    return static_cast<std::uint8_t>(sum);
}

// True when the record has the geometry and checksum an image needs: the
// common case, checked in one pass before any message is made.
bool RecordIsSound(std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    unsigned sum = 0;
    unsigned invalid = 0;
    for (std::size_t i = ImageRecord::kByteCount; i < ImageRecord::kLineEnd; i += 2) {
        const unsigned hi = kHexTable[p[i]];
        const unsigned lo = kHexTable[p[i + 1]];
        invalid |= hi | lo;
        sum += 16 * hi + lo;
    }
    // The sum includes the checksum byte, so a correct record sums to 0 modulo 256; the address
    // field is not compared here.
    return (invalid & 0xF0u) == 0 && (sum & 0xFFu) == 0 && p[0] == ':' && p[1] == '1' && p[2] == '0' &&
           p[7] == '0' && p[8] == '0' && p[ImageRecord::kLineEnd] == '\r' &&
           p[ImageRecord::kLineEnd + 1] == '\n';
}

std::optional<std::string> RecordProblem(std::string_view text, std::size_t record) {
    const std::size_t start = ImageRecord::Start(record);
    const std::string_view line = text.substr(start, kRecordLength);
    if (RecordIsSound(line)) return std::nullopt;
    // These checks repeat RecordIsSound's conditions one at a time so the message names the first
    // that fails; a record that passes them all can only have a wrong checksum.
    if (line[0] != ':') return std::string("the record does not begin with ':'");
    for (std::size_t i = ImageRecord::kByteCount; i < ImageRecord::kLineEnd; ++i)
        if (!IsHexDigit(line[i]))
            return "character " + std::to_string(i + 1) + " of the record is not a hex digit";
    if (HexByteAt(line, ImageRecord::kByteCount) != 0x10)
        return "the record holds " + std::to_string(HexByteAt(line, ImageRecord::kByteCount)) +
               " data bytes, not 16";
    if (HexByteAt(line, ImageRecord::kType) != 0x00)
        return "the record is of type " + HexDigits(HexByteAt(line, ImageRecord::kType), 2) +
               ", not a data record (00)";
    if (line[ImageRecord::kLineEnd] != '\r' || line[ImageRecord::kLineEnd + 1] != '\n')
        return std::string("the line is not 45 characters long with a CR LF line end");
    const auto expected = static_cast<std::uint8_t>(256 - RecordSum(line, 0));
    const auto stored = HexByteAt(line, ImageRecord::kChecksum);
    return "the record's checksum is " + HexDigits(stored, 2) + " but should be " + HexDigits(expected, 2);
}

}  // namespace

void RecomputeRecordChecksums(HexImage& image) {
    const std::string_view text = image.View();
    // Records 1 to 23 hold words 8 to 191, so only patches within those words get fresh checksums.
    // Writing through image.text while text views the same array does not disturb the sums,
    // because RecordSum never reads characters 41 and 42.
    for (std::size_t r = 1; r <= 23; ++r) {
        const std::size_t start = ImageRecord::Start(r);
        const auto checksum = static_cast<std::uint8_t>(256 - RecordSum(text, start));
        const auto pair = HexPair(checksum);
        image.text[start + ImageRecord::kChecksum] = pair[0];
        image.text[start + ImageRecord::kChecksum + 1] = pair[1];
    }
}

std::optional<std::string> FindTemplateProblem(std::string_view text) {
    // The length is checked first so every 45-character record substring below is complete; a
    // longer text passes, and HexImageFromText copies only its first 5801 characters.
    if (text.size() < kTemplateImageSize)
        return "it holds " + std::to_string(text.size()) + " bytes, but a template holds " +
               std::to_string(kTemplateImageSize);
    for (std::size_t r = 0; r < kRecordCount; ++r)
        if (auto problem = RecordProblem(text, r))
            return "line " + std::to_string(r + 1) + ": " + *problem;
    return std::nullopt;
}

HexImageRead HexImageFromText(std::string_view text, const std::string& name, ImageRole role) {
    HexImageRead result;
    if (auto problem = FindTemplateProblem(text)) {
        result.error = role == ImageRole::Template
                           ? "The template " + name + " is not usable: " + *problem + "."
                           : name + " is not an image in the template's geometry (128 data records of 16 bytes, "
                                    "45 characters each): " + *problem + ".";
        return result;
    }
    result.image.emplace();
    text.copy(result.image->text.data(), kTemplateImageSize);
    return result;
}

HexImageRead ReadHexImage(FileAccess& files, const std::string& path, ImageRole role) {
    auto read = files.ReadFile(path, kTemplateImageSize);
    if (!read.ok) {
        HexImageRead result;
        result.error = role == ImageRole::Template ? "The template " + path + " cannot be read: " + read.reason + "."
                                                   : "cannot read " + path + ": " + read.reason + ".";
        return result;
    }
    return HexImageFromText(read.bytes, path, role);
}

HexImageRead ReadTemplateImage(FileAccess& files, const std::string& path) {
    return ReadHexImage(files, path, ImageRole::Template);
}

}  // namespace trovik
