#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trovik {

// The files the actions read and write. platform/ gives the real ones;
// tests give their own.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    struct ReadResult {
        bool ok = false;
        std::string bytes;   // at most maxBytes of the file's beginning
        std::string reason;  // why it could not be read, when !ok
    };
    // Only a regular file is read: a folder, a device or a pipe is refused
    // at once, never waited on. To learn whether a file is longer than a
    // limit, ask for one byte more.
    virtual ReadResult ReadFile(const std::string& path, std::size_t maxBytes) = 0;

    struct WriteResult {
        std::optional<std::string> failure;  // why the bytes are not in the file
        bool earlierIntact = true;           // on failure: an earlier file is exactly as it was
                                             // (never said of a device or a pipe)
        std::string note;                    // on success: what the user should know (a sentence), or empty
    };
    // Makes bytes the file's whole content. A regular file is replaced in
    // one step: either the whole new content is in place afterwards, or the
    // old file is exactly as it was. Where that cannot be done, the bytes go
    // straight into the file and the note (or earlierIntact) says so.
    virtual WriteResult ReplaceFile(const std::string& path, std::string_view bytes) = 0;

    // Whether anything (a file, a folder, a link) has the name `path`.
    virtual bool Exists(const std::string& path) = 0;
    // Whether a new file could be made at `path` now, without replacing
    // one: nullopt, or why not. Creates nothing.
    virtual std::optional<std::string> CheckNewFile(const std::string& path) = 0;
};

}  // namespace trovik
