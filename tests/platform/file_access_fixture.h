/*
 * Gives each file test its own empty folder under the test framework's temporary directory, a
 * SystemFileAccess to exercise, and helpers to write, read and list files there. SetUp clears and
 * remakes the folder before each test. TearDown makes the folder and its top-level entries
 * writable again before removing it, so a test may leave read-only files behind.
 */
#pragma once

// The files' tests on every system: a folder of the test's own, and ways
// to put files in it and look at them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include "support/win32.h"
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "platform/file_access.h"

namespace trovik::testing {

inline int ProcessId() {
#ifdef _WIN32
    return static_cast<int>(::GetCurrentProcessId());
#else
    return static_cast<int>(::getpid());
#endif
}

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process id, so test programs running at once do not share a folder; remove_all
        // clears whatever an earlier run with the same id left.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("trovik-files-" + std::to_string(ProcessId()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Read-only files and folders too, which some systems will not remove.
        namespace fs = std::filesystem;
        // Every call takes this error_code, so a failing step neither throws nor stops the rest of
        // the cleanup.
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, ignored);
        // Links are skipped so the file a link names, which may lie outside the folder, keeps its
        // mode; nothing below the top level is touched.
        for (const auto& entry : fs::directory_iterator(dir_, ignored))
            if (!entry.is_symlink(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::vector<std::string> Entries(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Sorted, so results compare equal whatever order the folder lists them in.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t EntryCount() const { return Entries(dir_).size(); }

    std::filesystem::path dir_;
    SystemFileAccess files_;
};

}  // namespace trovik::testing
