#pragma once

// windows.h for the platform layer. It names ReplaceFile as a macro for
// ReplaceFileA or ReplaceFileW, which would rename FileAccess::ReplaceFile
// wherever it comes first; the Windows call is always named in full.
#include <windows.h>
#undef ReplaceFile
