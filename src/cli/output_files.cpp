#include "cli/output_files.h"

#include <ostream>

namespace trovik::cli {

bool IsStandardOutput(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

FileAccess::ReadResult OutputFiles::ReadFile(const std::string& path, std::size_t maxBytes) {
    return files_.ReadFile(path, maxBytes);
}

FileAccess::WriteResult OutputFiles::ReplaceFile(const std::string& path, std::string_view bytes) {
    if (!IsStandardOutput(path)) return files_.ReplaceFile(path, bytes);
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out_.flush();
    return {};
}

}  // namespace trovik::cli
