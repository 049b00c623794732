#pragma once

// Text at the edge of the Windows API. Inside the program every string is
// UTF-8; the wide-character calls take UTF-16 (WideFromUtf8, Utf8FromWide).

#include <string>

#include "text/utf16_text.h"

namespace trovik {

// What a Windows error code means, for a message to the user: the errors a
// user meets with files and ports in the same words on every Windows
// (and under Wine, whose own texts differ), any other in the system's.
std::string WindowsErrorText(unsigned long error);

}  // namespace trovik
