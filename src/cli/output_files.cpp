#include "cli/output_files.h"

#include <ostream>

#include <CLI/CLI.hpp>

namespace trovik::cli {

void AddOutputOption(CLI::App& command, std::string& path, const std::string& what) {
    CLI::Option* option = command.add_option("--output", path, "Where to write " + what + "; - for standard output")
                              ->type_name("FILE");
    if (!path.empty()) option->capture_default_str();
}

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
