#pragma once

#include <string>
#include <string_view>

#include "files/file_access.h"

namespace trovik {

// The words for a file that was saved or could not be: every message about
// a written file is built here, so they all say the same things the same
// way (why it failed, whether an earlier file is intact, how it was
// written).

enum class PathInSentence {
    AfterSavedAs,  // "The image could not be saved as READ.HEX: ..."
    InSubject,     // "The hex file OUTPUT.HEX could not be saved: ..."
};

// "<subject> could not be saved as <path>: <why>." and, when an earlier
// file of that name is exactly as it was, " Any earlier <path> is
// unchanged."
std::string NotSavedSentence(std::string_view subject, const std::string& path,
                             const FileAccess::WriteResult& written,
                             PathInSentence form = PathInSentence::AfterSavedAs);

// "<subject> saved as <path>." and what the user should know of how it was
// written, if anything.
std::string SavedSentence(std::string_view subject, const std::string& path, const FileAccess::WriteResult& written);

// " <note>" when the write left one, else nothing: for sentences that
// name the file in their own way.
std::string WriteNote(const FileAccess::WriteResult& written);

}  // namespace trovik
