#pragma once

#include <iosfwd>
#include <string>

#include "files/file_access.h"

namespace CLI { class App; }

namespace trovik::cli {

inline bool IsStandardOutput(const std::string& path) { return IsStandardOutputName(path); }

// --output FILE, for every command that writes a file: `what` says what
// is written there ("the hex file"); `path` holds its default, if any.
void AddOutputOption(CLI::App& command, std::string& path, const std::string& what);

// The files a command writes, where the name "-" stands for standard
// output, as Unix tools have it: `export --output - | ...`. Any other name,
// and every read, goes to the files underneath.
class OutputFiles : public FileAccess {
public:
    OutputFiles(FileAccess& files, std::ostream& out) : files_(files), out_(out) {}
    ReadResult ReadFile(const std::string& path, std::size_t maxBytes) override;
    // A failure on standard output is left to the check at the end of the
    // run, which knows why and says it once.
    WriteResult ReplaceFile(const std::string& path, std::string_view bytes) override;
    NewFileResult CreateNewFile(const std::string& path, std::string_view bytes, bool numbered) override {
        return files_.CreateNewFile(path, bytes, numbered);
    }
    WriteResult UpdateFile(const std::string& path,
                           const std::function<std::string(const std::string&)>& change) override {
        return files_.UpdateFile(path, change);
    }
    bool Exists(const std::string& path) override { return files_.Exists(path); }
    std::optional<std::string> CheckNewFile(const std::string& path) override { return files_.CheckNewFile(path); }

private:
    FileAccess& files_;
    std::ostream& out_;
};

}  // namespace trovik::cli
