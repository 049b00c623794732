/*
 * Converts between numbers and hex digit text, with lower-case digits unless capitals are asked
 * for.
 */
#include "text/hex_text.h"

namespace trovik {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

}  // namespace

std::string HexDigits(unsigned value, int count, HexLetters letters) {
    const char* digits = letters == HexLetters::Upper ? kUpperDigits : kLowerDigits;
    std::string text(static_cast<std::size_t>(count), '0');
    // Fills from the right, four bits per digit, and drops higher digits: HexDigits(0x123, 2)
    // gives "23".
    for (int i = count - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 0xFu];
    return text;
}

std::array<char, 2> HexPair(std::uint8_t octet) { return {kLowerDigits[octet >> 4], kLowerDigits[octet & 0x0F]}; }

// Only the low 16 bits show: 0x13ff2 gives "0x3ff2".
std::string HexWord(unsigned word) { return "0x" + HexDigits(word & 0xFFFFu, 4); }

std::uint8_t HexDigitValue(char c) {
    const int value = HexDigitOf(c);
    if (value >= 0) return static_cast<std::uint8_t>(value);
    // Other characters count as c - 0x30, wrapped to a byte: 'G' gives 0x17.
    return static_cast<std::uint8_t>(static_cast<unsigned char>(c) - 0x30u);
}

std::uint8_t HexByteAt(std::string_view text, std::size_t offset) {
    // The text must hold a character at offset + 1.
    return static_cast<std::uint8_t>(16 * HexDigitValue(text[offset]) + HexDigitValue(text[offset + 1]));
}

}  // namespace trovik
