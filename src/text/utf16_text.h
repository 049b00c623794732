#pragma once

// UTF-16, as the wide-character calls of Windows take it. Inside the
// program every string is UTF-8.

#include <cwchar>
#include <string>
#include <string_view>

namespace trovik {

// Malformed input (a stray or overlong UTF-8 sequence, an unpaired
// surrogate) becomes U+FFFD, one for each bad byte or unit, as Windows'
// own conversion makes of it.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

#if WCHAR_MAX <= 0xFFFF
// Where a wchar_t is a UTF-16 unit (Windows): the same for wide strings.
inline std::wstring WideFromUtf8(std::string_view utf8) {
    const std::u16string text = Utf16FromUtf8(utf8);
    return {text.begin(), text.end()};
}
inline std::string Utf8FromWide(std::wstring_view wide) {
    return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}
#endif

}  // namespace trovik
