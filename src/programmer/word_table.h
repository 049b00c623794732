#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace trovik {

// What the chip holds, as words: the only thing of an image the programmer
// sees. A word carries 14 bits; entry i of a WordTable is the word for the
// chip's program address i.
inline constexpr std::size_t kProgramWordCount = 1024;
using WordTable = std::array<std::uint16_t, kProgramWordCount>;
inline constexpr std::uint16_t kWordMask = 0x3FFF;

// The configuration word lives at 0x2007 (byte address 0x400E in a hex
// file); every programming run writes the same value there.
inline constexpr std::uint16_t kConfigurationWordAddress = 0x2007;
inline constexpr std::uint16_t kConfigurationWord = 0x3FF2;

// The words a programming run writes, in the order it writes them. Without
// a configuration word the chip keeps its own.
struct ChipWords {
    WordTable program{};
    std::optional<std::uint16_t> configuration = kConfigurationWord;
};

// What a chip holds, as far as the commands that only read look at it.
struct ChipContents {
    WordTable words{};
    std::uint16_t deviceId = 0;           // the word at 0x2006
    std::uint16_t configurationWord = 0;  // the word at 0x2007
};

}  // namespace trovik
