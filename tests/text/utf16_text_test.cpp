/*
 * Checks the UTF-8 and UTF-16 converters: well-formed rows must come back unchanged after a trip
 * each way, and malformed input in either encoding must turn into U+FFFD replacement characters
 * instead of failing.
 */
#include <gtest/gtest.h>

#include "text/utf16_text.h"

namespace trovik {
namespace {

TEST(Utf16Text, BothWaysAndMalformedInput) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } both[] = {
        {"", u""},
        {"COM3", u"COM3"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC", u"caf\u00E9 \u2014 \u20AC"},
        {"\xF0\x9F\x93\xA1", u"\U0001F4E1"},  // beyond the first plane: a surrogate pair
    };
    for (const auto& row : both) {
        EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16) << row.utf8;
        EXPECT_EQ(Utf8FromUtf16(row.utf16), row.utf8) << row.utf8;
    }

    // Malformed UTF-8 gets one U+FFFD per bad byte rather than per sequence: the two-byte row
    // gives two, the three-byte row three, and in the row cut short before "A" the letter still
    // comes through.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } malformed[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                    // cut short
        {"\xC1\x81", u"\uFFFD\uFFFD"},          // overlong 'A'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate's code
        {"\xE2\x82" "A", u"\uFFFD\uFFFDA"},
    };
    for (const auto& row : malformed) EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16) << row.utf8;
    EXPECT_EQ(Utf8FromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy");  // an unpaired surrogate
    EXPECT_EQ(Utf8FromUtf16(u"\xDC00"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace trovik
