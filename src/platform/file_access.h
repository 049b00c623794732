#pragma once

#include "image/file_access.h"

namespace trovik {

// The machine's own files.
class SystemFileAccess : public FileAccess {
public:
    ReadResult ReadFile(const std::string& path, std::size_t maxBytes) override;
    // Writes a temporary file under a name of its own beside the target,
    // flushes it to disk and renames it over the target; on any failure
    // the temporary file is removed and the target left as it was. A
    // read-only target (by its permission bits, so even root respects it;
    // on Windows by its Read-only attribute) is never replaced. The target
    // keeps its permissions (on Windows its attributes and access rights).
    std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes) override;
};

}  // namespace trovik
