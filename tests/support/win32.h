#pragma once

// windows.h for the tests, without its ReplaceFile macro, which would
// rename FileAccess::ReplaceFile.
#include <windows.h>
#undef ReplaceFile
