#pragma once

#include "files/file_access.h"

namespace trovik {

// The machine's own files.
class SystemFileAccess : public FileAccess {
public:
    // Refuses what is not a regular file without opening a device or
    // waiting on a pipe.
    ReadResult ReadFile(const std::string& path, std::size_t maxBytes) override;
    // A regular file: writes a temporary file beside it (links followed, so
    // beside the link's target), flushes it to disk and renames it over the
    // file. Where the temporary file cannot be made or renamed (a folder the
    // user cannot write, a file mounted on its own), writes in place and
    // says so in the note. A device or a named pipe is written into, never
    // replaced. A read-only file (judged by its permission bits, so even
    // root respects it; on Windows its Read-only attribute) is never
    // written. On Windows a device name (NUL, COM3) is refused for reading
    // and writing alike.
    WriteResult ReplaceFile(const std::string& path, std::string_view bytes) override;
    // O_EXCL (CREATE_NEW on Windows), written whole, flushed with its
    // folder; a failed write removes what was made.
    NewFileResult CreateNewFile(const std::string& path, std::string_view bytes, bool numbered) override;
    // Holds an exclusive lock on "<path>.lock" (flock; LockFileEx on
    // Windows) while it reads, changes and replaces the file.
    WriteResult UpdateFile(const std::string& path,
                           const std::function<std::string(const std::string&)>& change) override;
    bool Exists(const std::string& path) override;
    std::optional<std::string> CheckNewFile(const std::string& path) override;
};

}  // namespace trovik
