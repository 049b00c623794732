/*
 * Supplies FileAccess's default CreateNewFile and UpdateFile, built only on the abstract Exists,
 * ReadFile and ReplaceFile, plus the helpers that name standard output and number file names.
 */
#include "files/file_access.h"

namespace trovik {

bool IsStandardOutputName(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

std::string NumberedName(const std::string& path, int number) {
    // Numbers below 2 keep the name as given. Example: "out.hex" with 3 gives "out-3.hex".
    // "dir/.profile" and "dir.d/file" count as having no extension and give "dir/.profile-3" and
    // "dir.d/file-3".
    if (number < 2) return path;
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string suffix = "-" + std::to_string(number);
    return hasExtension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

FileAccess::NewFileResult FileAccess::CreateNewFile(const std::string& path, std::string_view bytes, bool numbered) {
    // Names 1 to 999 are tried in order; without numbered, a taken first name ends the search at
    // once.
    for (int number = 1; number < 1000; ++number) {
        const std::string name = NumberedName(path, number);
        if (Exists(name)) {
            if (!numbered) return {name, {"a file of that name exists", true, {}}};
            continue;
        }
        WriteResult written = ReplaceFile(name, bytes);
        if (written.failure) written.earlierIntact = false;  // there was none
        return {name, written};
    }
    // Example: with every name taken, "out.hex" reports "every name from out.hex to out-999.hex is
    // taken".
    return {path, {"every name from " + path + " to " + NumberedName(path, 999) + " is taken", true, {}}};
}

FileAccess::WriteResult FileAccess::UpdateFile(const std::string& path,
                                               const std::function<std::string(const std::string&)>& change) {
    // At most 1 MiB (1048576 bytes) is read, and any failed read, a missing file included, hands
    // change an empty string.
    const ReadResult read = ReadFile(path, 1 << 20);
    return ReplaceFile(path, change(read.ok ? read.bytes : std::string()));
}

}  // namespace trovik
