#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/hex_image.h"

namespace trovik {

// Program word n as records 0 to 127 hold it: low byte first.
std::uint16_t ImageProgramWord(const HexImage& image, std::size_t word);
// Records 0 to 127 in file order give words 0 to 1023; of each word's four
// digits the first two are the low byte. Only the data digits are read,
// and bits 14 and 15 are kept, so a damaged word can never verify.
WordTable BuildWordTable(const HexImage& image);

// The configuration word of an image written by ImageFromWords, or of a
// template that has the same record right after record 127; nullopt when
// the characters there are anything else.
std::optional<std::uint16_t> ImageConfigurationWord(const HexImage& image);

// An image in the template's geometry holding the given words: 128 data
// records of 16 bytes, the configuration word's record (left out when
// there is none to give), the end-of-file record, the device ID in a
// comment line after it ("; ID 0560", which Intel HEX readers pass over),
// and line ends: 5801 characters of valid Intel HEX.
HexImage ImageFromWords(const WordTable& words, std::optional<std::uint16_t> configurationWord,
                        std::optional<std::uint16_t> deviceId = std::nullopt);
// An image of everything a chip holds, as read and backups keep it.
HexImage ImageFromChip(const ChipContents& chip);

// What begins the comment line that gives the device ID.
inline constexpr std::string_view kDeviceIdComment = "; ID ";

// The device ID an image's comment line gives; nullopt when it has none.
std::optional<std::uint16_t> ImageDeviceId(const HexImage& image);

}  // namespace trovik
