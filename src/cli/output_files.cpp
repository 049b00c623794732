/*
 * Adds the shared --output option, and sends writes to the name "-" to standard output while every
 * other path goes to the wrapped FileAccess.
 */
#include "cli/output_files.h"

#include <ostream>

#include <CLI/CLI.hpp>

namespace trovik::cli {

void AddOutputOption(CLI::App& command, std::string& path, const std::string& what) {
    // With an empty default the help says "standard output"; with a path P it reads "default P; -
    // for standard output".
    const std::string byDefault = path.empty() ? "standard output" : path + "; - for standard output";
    command.add_option("--output", path, "Where to write " + what + " (default " + byDefault + ")")->type_name("FILE");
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
