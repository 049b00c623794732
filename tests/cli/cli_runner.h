#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace trovik::testing {

// What an export or a programming run of the default settings notes: the
// Auto TXDelay's 300 ms is 44 steps of 6.7 ms.
inline constexpr const char* kDefaultTxDelayNote =
    "trovik-cli: note: The Auto TXDelay (autoTxDelayMs) of 300 ms is held as 295 ms: the tracker counts it in "
    "steps of about 6.7 ms (44 here).\n";

// Standard error without the progress lines a run on a chip writes when it
// is not a terminal ("word 512 of 1024, ...", "reading word ...").
inline std::string WithoutProgress(const std::string& err) {
    std::string rest;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string_view line = std::string_view(err).substr(at, end - at);
        if (!line.starts_with("word ") && !line.starts_with("reading word ")) rest += line;
        at = end;
    }
    return rest;
}

// A path from UTF-8 text, whatever the system's code page.
inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Runs the built trovik-cli in a folder of its own, as a user would.
class CliFolder {
public:
    // `name` becomes part of the folder's name (UTF-8).
    explicit CliFolder(const std::filesystem::path& name = "trovik-cli") {
        static int serial = 0;
        std::filesystem::path folder = name;
        folder += "-" + ProcessTag() + "-" + std::to_string(serial++);
        dir_ = std::filesystem::path(::testing::TempDir()) / folder;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~CliFolder() { RemoveFolder(dir_); }
    CliFolder(const CliFolder&) = delete;
    CliFolder& operator=(const CliFolder&) = delete;

    struct Result {
        int exitCode;
        std::string out;
        std::string err;
    };

    // The arguments reach trovik-cli exactly as given. Its output's line
    // ends are \n on every system (a Windows program writes \r\n).
    // Each run's output goes to files of its own: on Windows a file just
    // removed may linger until the last handle to it closes, and a new one
    // of the same name cannot be made until then.
    Result Run(const std::vector<std::string>& args) const {
        const std::string serial = std::to_string(runs_++);
        const std::string out = ".stdout-" + serial, err = ".stderr-" + serial;
        const int code = RunProgram(TROVIK_CLI, args, dir_, dir_ / out, dir_ / err);
        Result result{code, TextLines(Read(out)), TextLines(Read(err))};
        // Under Wine, the desktop process that a program's first window
        // starts takes that program's error output with it, and holds the
        // file until the session ends; the folder goes at the end anyway.
        std::error_code ignored;
        std::filesystem::remove(dir_ / out, ignored);
        std::filesystem::remove(dir_ / err, ignored);
        return result;
    }

    const std::filesystem::path& Folder() const { return dir_; }
    // The whole path of a file in the folder; both in UTF-8.
    std::string Path(const std::string& name) const { return Utf8(dir_ / PathFromUtf8(name)); }
    std::string Read(const std::filesystem::path& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::filesystem::path& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    bool Exists(const std::filesystem::path& name) const { return std::filesystem::exists(dir_ / name); }
    void CopySampleTemplate(const std::filesystem::path& name = "TROVIK.HEX") const {
        std::filesystem::copy_file(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX", dir_ / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Makes a file read-only: its permission bits, or its Read-only
    // attribute on Windows.
    void MakeReadOnly(const std::string& name) const {
        using std::filesystem::perms;
        std::filesystem::permissions(dir_ / name, perms::owner_read | perms::group_read | perms::others_read);
    }
    // Checks an Intel HEX file with objcopy and srec_cat, where the system
    // has them. Windows has neither: there the tests compare the bytes with
    // the files these tools accept on Linux.
    void ExpectHexToolsAccept(const std::string& name) const {
#ifdef _WIN32
        (void)name;
#else
        const auto out = dir_ / ".tool-out";
        EXPECT_EQ(RunProgram("objcopy", {"-I", "ihex", "-O", "binary", name, ".tool.bin"}, dir_, out, out), 0) << name;
        EXPECT_EQ(RunProgram("srec_cat", {name, "-intel", "-o", "/dev/null", "-binary"}, dir_, out, out), 0) << name;
        std::filesystem::remove(out);
        std::filesystem::remove(dir_ / ".tool.bin");
#endif
    }

#ifndef _WIN32
    // A shell command line run in the folder, for what only a shell does:
    // pipes, signals, limits. Its exit status as the shell gives it.
    int Shell(const std::string& command) const {
        return RunProgram("/bin/sh", {"-c", command}, dir_, dir_ / ".shell-out", dir_ / ".shell-out");
    }
#endif

    static std::string Utf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }

    // Removes a folder with all in it, read-only files too (which Windows
    // will not remove).
    static void RemoveFolder(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (fs::recursive_directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

private:
    static std::string TextLines(std::string text) {
#ifdef _WIN32
        std::string lines;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
        return lines;
#else
        return text;
#endif
    }

    static std::string ProcessTag() {
#ifdef _WIN32
        return std::to_string(::GetCurrentProcessId());
#else
        return std::to_string(::getpid());
#endif
    }

    std::filesystem::path dir_;
    mutable int runs_ = 0;
};

}  // namespace trovik::testing
