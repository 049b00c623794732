#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trovik {

// The files the actions read and write. platform/ gives the real ones;
// tests give their own. CreateNewFile and UpdateFile have plain versions
// here, built on the others, for files kept in memory; the system's files
// do them with the system's guarantees.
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

    struct NewFileResult {
        std::string path;     // the name the file was made with
        WriteResult written;  // its failure, when no file was made
    };
    // Makes a new file holding exactly `bytes`, never replacing anything:
    // the system decides, as it makes the file, that the name is free, so
    // two programs can never take the same one. With `numbered`, "-2",
    // "-3" ... go before the extension until a free name is found. The
    // bytes are written whole and flushed to disk with the folder's entry
    // before it returns; on failure nothing is left behind.
    virtual NewFileResult CreateNewFile(const std::string& path, std::string_view bytes, bool numbered);

    // Reads the file, changes its content and replaces it in one step, all
    // under a lock, so that programs updating it at once each keep the
    // other's change. `change` gets the current content (empty when there
    // is no file yet) and returns the new one.
    virtual WriteResult UpdateFile(const std::string& path,
                                   const std::function<std::string(const std::string&)>& change);

    // Whether anything (a file, a folder, a link) has the name `path`.
    virtual bool Exists(const std::string& path) = 0;
    // Whether a new file could be made at `path` now, without replacing
    // one: nullopt, or why not. Creates nothing.
    virtual std::optional<std::string> CheckNewFile(const std::string& path) = 0;
};

// "-" (or /dev/stdout) as the name of a file a command writes: its
// standard output, as Unix tools have it.
bool IsStandardOutputName(const std::string& path);

// "OUTPUT.HEX" for 1, "OUTPUT-2.HEX" for 2, ...: the names CreateNewFile
// tries in turn.
std::string NumberedName(const std::string& path, int number);

}  // namespace trovik
