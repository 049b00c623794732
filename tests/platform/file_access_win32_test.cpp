#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/win32.h"

#include "file_access_fixture.h"

namespace trovik {
namespace {

namespace fs = std::filesystem;
using testing::FileAccessTest;
using testing::ProcessId;

// The Windows side of the file tests; the POSIX side, with links, devices,
// pipes and signals, is file_access_test.cpp.

std::string Failure(const FileAccess::WriteResult& result) { return result.failure.value_or(""); }

TEST_F(FileAccessTest, ReplacesALongerFileWholeAndKeepsItsMode) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, std::string(9000, 'x'));
    // Windows files have no permission bits; their marks stay instead.
    ASSERT_TRUE(::SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(files_.ReplaceFile(out, "new content").failure);
    EXPECT_EQ(::GetFileAttributesA(out.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    ::SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Contents(out), "new content");
    EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
    EXPECT_FALSE(files_.ReplaceFile(Path("fresh.hex"), "x").failure);
    EXPECT_EQ(Contents(Path("fresh.hex")), "x");
}

TEST_F(FileAccessTest, NeverReplacesAReadOnlyFile) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "old");
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto failure = files_.ReplaceFile(out, "new").failure;
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("read-only"), std::string::npos) << *failure;
    EXPECT_EQ(Contents(out), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

// A full disk: a folder on a volume with room for one small file, which
// scripts/wine-session.sh makes.
TEST_F(FileAccessTest, FailedWriteLeavesTheEarlierFileAlone) {
    const char* small = std::getenv("TROVIK_TEST_SMALL_FOLDER");
    ASSERT_TRUE(small) << "TROVIK_TEST_SMALL_FOLDER names no folder with little room; scripts/wine-session.sh makes one";
    const fs::path folder = fs::path(small) / ("files-" + std::to_string(ProcessId()));
    fs::create_directories(folder);
    const std::string out = (folder / "OUTPUT.HEX").string();
    Write(out, "earlier");
    const auto failure = files_.ReplaceFile(out, std::string(5801, 'n')).failure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "the disk is full");
    EXPECT_EQ(Contents(out), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// Another program holds the file open without sharing it, as some
// editors do: the earlier file stays, and so does nothing else.
TEST_F(FileAccessTest, FileHeldByAnotherProgramIsNotReplaced) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "earlier");
    const HANDLE held = ::CreateFileA(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto failure = files_.ReplaceFile(out, "new").failure;
    ::CloseHandle(held);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "another program has it open (close it there and try again)");
    EXPECT_EQ(Contents(out), "earlier");
    EXPECT_EQ(EntryCount(), 1u);
}

// A name that opens a device wherever it stands (a serial port among them)
// is never opened as a file, for reading or writing; nothing waits on it.
TEST_F(FileAccessTest, DeviceNamesAreRefused) {
    for (const std::string name : {"NUL", "nul.toml", "COM3", "com1.hex", "CON", "\\\\.\\COM12"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_.ReadFile(name, 10).reason, "it is a device, not a file");
        EXPECT_EQ(Failure(files_.ReplaceFile(name, "x")), "it is a device, not a file");
    }
    EXPECT_FALSE(files_.ReplaceFile(Path("COMPUTER.HEX"), "x").failure);  // only the names themselves
}

TEST_F(FileAccessTest, NewFilesAreCheckedWithoutBeingMade) {
    Write(Path("taken"), "x");
    EXPECT_TRUE(files_.Exists(Path("taken")));
    EXPECT_FALSE(files_.Exists(Path("free")));
    EXPECT_EQ(files_.CheckNewFile(Path("taken")).value_or(""), "a file of that name exists");
    EXPECT_FALSE(files_.CheckNewFile(Path("free")));
    EXPECT_TRUE(files_.CheckNewFile(Path("no/such/free")));
    EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
}  // namespace trovik
