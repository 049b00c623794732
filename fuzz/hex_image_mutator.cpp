#include "hex_image_mutator.h"

#include <random>

#include "image/hex_image.h"
#include "image/settings_block.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace trovik::fuzz {
namespace {

constexpr char kDigits[] = "0123456789abcdefABCDEF";

// Rewrites the checksum of every complete record whose other characters
// are hex digits, in lower or upper case.
void RepairChecksums(std::uint8_t* data, std::size_t size, bool upper) {
    const char* letters = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::size_t r = 0; r < kRecordCount; ++r) {
        const std::size_t start = ImageRecord::Start(r);
        if (start + ImageRecord::kLineEnd > size) break;
        unsigned sum = 0;
        bool digits = true;
        for (std::size_t i = ImageRecord::kByteCount; i < ImageRecord::kChecksum && digits; i += 2) {
            const int hi = HexDigitOf(static_cast<char>(data[start + i]));
            const int lo = HexDigitOf(static_cast<char>(data[start + i + 1]));
            digits = hi >= 0 && lo >= 0;
            sum += static_cast<unsigned>(16 * hi + lo);
        }
        if (!digits) continue;
        const unsigned checksum = (256 - (sum & 0xFF)) & 0xFF;
        data[start + ImageRecord::kChecksum] = static_cast<std::uint8_t>(letters[checksum >> 4]);
        data[start + ImageRecord::kChecksum + 1] = static_cast<std::uint8_t>(letters[checksum & 0xF]);
    }
}

// The other profile's word at the same place of the working addresses, for
// a word of either path; 0 for any other word.
std::size_t OtherPathWord(std::size_t word) {
    for (const BlockEntry& e : kSettingsBlockLayout) {
        if (e.encoding != BlockEncoding::PathAddresses || word < e.firstWord || word >= e.firstWord + e.wordCount)
            continue;
        for (const BlockEntry& other : kSettingsBlockLayout)
            if (other.encoding == BlockEncoding::PathAddresses && other.profile != e.profile)
                return other.firstWord + (word - e.firstWord);
    }
    return 0;
}

// Overwrites one digit of a program word: mostly in the settings block,
// mostly with a hex digit. A path's digit is now and then changed in both
// profiles alike, since a shorter path keeps the addresses the other left.
void ChangeWordDigit(std::uint8_t* data, std::size_t size, std::minstd_rand& random) {
    const std::size_t word = random() % 4 != 0
                                 ? kBlockFirstWord + random() % (kBlockLastWord - kBlockFirstWord + 1)
                                 : random() % (kRecordCount * kWordsPerRecord);
    const std::size_t digit = random() % 4;
    const std::size_t at = ImageRecord::LowByteOffset(word) + digit;
    if (at >= size) return;
    data[at] = random() % 16 != 0 ? static_cast<std::uint8_t>(kDigits[random() % (sizeof kDigits - 1)])
                                  : static_cast<std::uint8_t>(random());
    const std::size_t other = OtherPathWord(word);
    if (other != 0 && random() % 2 == 0 && ImageRecord::LowByteOffset(other) + digit < size)
        data[ImageRecord::LowByteOffset(other) + digit] = data[at];
}

}  // namespace

std::size_t MutateHexImage(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    if (random() % 5 == 0) {
        size = LLVMFuzzerMutate(data, size, maxSize);
    } else {
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) ChangeWordDigit(data, size, random);
    }
    if (random() % 8 != 0) RepairChecksums(data, size, random() % 2 == 0);
    return size;
}

}  // namespace trovik::fuzz
