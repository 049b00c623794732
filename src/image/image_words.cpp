/*
 * Converts between images and the 1024-entry word table, and reads the lines that may follow
 * record 127. ImageProgramWord and BuildWordTable take words from the data digits of records 0 to
 * 127. ImageFromWords builds a fresh image record by record through Record, adds the optional
 * configuration record, the end-of-file record and the optional ID comment, then pads to 5801
 * characters. ImageConfigurationWord and ImageDeviceId read back exactly what ImageFromWords
 * writes after record 127.
 */
#include "image/image_words.h"

#include <string>
#include <string_view>

namespace trovik {
namespace {

void AppendByte(std::string& line, unsigned value, unsigned& sum) {
    line += HexDigits(value & 0xFFu, 2, HexLetters::Upper);
    sum += value & 0xFF;
}

// One Intel HEX record with its checksum and a CR LF line end, in upper
// case like the sample template.
std::string Record(unsigned address, unsigned type, const std::uint8_t* bytes, unsigned count) {
    // A 16-byte record comes to 45 characters: ':', two for the count, four for the address, two
    // for the type, 32 of data, two of checksum and CR LF.
    std::string line = ":";
    unsigned sum = 0;
    AppendByte(line, count, sum);
    AppendByte(line, address >> 8, sum);
    AppendByte(line, address & 0xFF, sum);
    AppendByte(line, type, sum);
    for (unsigned i = 0; i < count; ++i) AppendByte(line, bytes[i], sum);
    unsigned ignored = 0;
    // The checksum goes into a throwaway sum. For a byte sum of 0x3A it is 0xC6, and for a sum of
    // 0 the final mask turns 256 into 00.
    AppendByte(line, (256 - (sum & 0xFF)) & 0xFF, ignored);
    return line + "\r\n";
}

}  // namespace

std::uint16_t ImageProgramWord(const HexImage& image, std::size_t word) {
    const std::string_view text = image.View();
    const std::size_t at = ImageRecord::LowByteOffset(word);
    // For word 9 the low byte starts at 45 + 9 + 4 = 58, and the high byte two characters later at
    // 60.
    return static_cast<std::uint16_t>(HexByteAt(text, at) | (HexByteAt(text, at + 2) << 8));
}

WordTable BuildWordTable(const HexImage& image) {
    WordTable words{};
    for (std::size_t n = 0; n < words.size(); ++n) words[n] = ImageProgramWord(image, n);
    return words;
}

std::optional<std::uint16_t> ImageConfigurationWord(const HexImage& image) {
    const std::string_view record = image.View().substr(kRecordsEnd, 17);
    // The record is seventeen characters: ':', fourteen digits (count, address, type, two data
    // bytes, checksum) and CR LF.
    if (record.size() < 17 || record[0] != ':' || record[15] != '\r' || record[16] != '\n') return std::nullopt;
    for (std::size_t i = 1; i < 15; ++i)
        if (!IsHexDigit(record[i])) return std::nullopt;
    // Two data bytes at byte address 0x400E, type 00, and a checksum that adds up.
    if (HexByteAt(record, 1) != 2 || HexByteAt(record, 3) != 0x40 || HexByteAt(record, 5) != 0x0E || HexByteAt(record, 7) != 0)
        return std::nullopt;
    unsigned sum = 0;
    // The seven bytes include the checksum, so a correct record sums to 0 modulo 256.
    for (std::size_t k = 0; k < 7; ++k) sum += HexByteAt(record, 1 + 2 * k);
    if ((sum & 0xFF) != 0) return std::nullopt;
    return static_cast<std::uint16_t>(HexByteAt(record, 9) | (HexByteAt(record, 11) << 8));
}

HexImage ImageFromChip(const ChipContents& chip) {
    return ImageFromWords(chip.words, chip.configurationWord, chip.deviceId);
}

std::optional<std::uint16_t> ImageDeviceId(const HexImage& image) {
    const std::string_view text = image.View();
    const std::size_t at = text.find(kDeviceIdComment, kRecordsEnd);
    if (at == std::string_view::npos) return std::nullopt;
    // If fewer than four characters are left before the image ends, there is no ID.
    const std::string_view digits = text.substr(at + kDeviceIdComment.size(), 4);
    if (digits.size() != 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (!IsHexDigit(c)) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(HexDigitOf(c));
    }
    return static_cast<std::uint16_t>(value);
}

HexImage ImageFromWords(const WordTable& words, std::optional<std::uint16_t> configurationWord,
                        std::optional<std::uint16_t> deviceId) {
    std::string text;
    text.reserve(kTemplateImageSize);
    for (std::size_t r = 0; r < kRecordCount; ++r) {
        std::uint8_t bytes[2 * kWordsPerRecord];
        for (std::size_t w = 0; w < kWordsPerRecord; ++w) {
            const std::uint16_t word = words[kWordsPerRecord * r + w];
            bytes[2 * w] = static_cast<std::uint8_t>(word & 0xFF);
            bytes[2 * w + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        text += Record(static_cast<unsigned>(r * 2 * kWordsPerRecord), 0, bytes, sizeof bytes);
    }
    if (configurationWord) {
        const std::uint8_t configuration[] = {static_cast<std::uint8_t>(*configurationWord & 0xFF),
                                              static_cast<std::uint8_t>(*configurationWord >> 8)};
        text += Record(2u * kConfigurationWordAddress, 0, configuration, 2);
    }
    text += Record(0, 1, nullptr, 0);
    if (deviceId) text += std::string(kDeviceIdComment) + HexDigits(*deviceId, 4, HexLetters::Upper) + "\r\n";
    // Blank lines fill the rest, as in the sample template.
    while (text.size() + 2 <= kTemplateImageSize) text += "\r\n";
    if (text.size() < kTemplateImageSize) text += '\n';
    HexImage image;
    text.copy(image.text.data(), kTemplateImageSize);
    return image;
}

}  // namespace trovik
