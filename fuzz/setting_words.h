#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/settings_block.h"

namespace trovik::fuzz {

// The bits of each program word that patching settings may change: the
// low byte of a word the layout gives a setting, nothing elsewhere. Made
// once; the targets ask for every word of every input.
inline std::uint16_t PatchableBits(std::size_t word) {
    static const auto table = [] {
        std::array<std::uint16_t, kProgramWordCount> bits{};
        for (std::size_t n = 0; n < bits.size(); ++n) bits[n] = FindBlockEntry(n) != nullptr ? 0x00FF : 0x0000;
        return bits;
    }();
    return table[word];
}

}  // namespace trovik::fuzz
