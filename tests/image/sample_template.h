/*
 * Shared helpers for the image tests. They read the sample template from the source tree, parse it
 * into a HexImage, and provide MemoryFiles, a FileAccess over a map whose writes can be made to
 * fail.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "files/file_access.h"
#include "image/hex_image.h"

namespace trovik::testing {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps CR LF as is. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string SampleTemplateText() { return ReadWholeFile(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX"); }

// The result is dereferenced, so the sample must pass every template check.
inline HexImage SampleTemplate() { return *HexImageFromText(SampleTemplateText(), "TROVIK.HEX").image; }

// Files in memory; a write can be made to fail.
class MemoryFiles : public FileAccess {
public:
    std::map<std::string, std::string> files;
    WriteResult writeResult;  // what ReplaceFile answers; it writes only when that is no failure

    ReadResult ReadFile(const std::string& path, std::size_t maxBytes) override {
        auto it = files.find(path);
        if (it == files.end()) return {false, {}, "No such file or directory"};
        return {true, it->second.substr(0, maxBytes), {}};
    }
    WriteResult ReplaceFile(const std::string& path, std::string_view bytes) override {
        // A failing answer leaves the map, and any earlier file of that name, as it was. The set
        // answer is returned either way.
        if (!writeResult.failure) files[path] = std::string(bytes);
        return writeResult;
    }
    bool Exists(const std::string& path) override { return files.count(path) != 0; }
    std::optional<std::string> CheckNewFile(const std::string& path) override {
        if (Exists(path)) return std::string("a file of that name exists");
        return writeResult.failure;
    }
};

}  // namespace trovik::testing
