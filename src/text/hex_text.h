#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>


namespace trovik {

// Hex digits in and out of text: image records, the words messages show,
// the icon number's check. Every hex number the program reads or writes
// goes through here.

enum class HexLetters { Lower, Upper };

// `count` hex digits of `value`, most significant first, with a leading
// zero where needed.
std::string HexDigits(unsigned value, int count, HexLetters letters = HexLetters::Lower);

// An octet as the image stores it: two lower-case hex digits, high first.
std::array<char, 2> HexPair(std::uint8_t octet);

// A word as the messages show it: 0x3ff2.
std::string HexWord(unsigned word);

// The value of a hex digit, 0-9, a-f or A-F; -1 for any other character.
constexpr int HexDigitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
constexpr bool IsHexDigit(char c) { return HexDigitOf(c) >= 0; }

// A hex digit's value, in either case; any other character gives
// (c - '0') mod 256, which is what a damaged record contributes to a sum.
std::uint8_t HexDigitValue(char c);

// The byte whose two digits, high digit first, start at `offset`.
std::uint8_t HexByteAt(std::string_view text, std::size_t offset);

}  // namespace trovik
