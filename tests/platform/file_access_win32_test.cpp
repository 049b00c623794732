#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// A held file let go within a second, as a virus scanner lets go of a new
// file: the rename waits for it instead of failing.
TEST_F(FileAccessTest, FileHeldForAMomentIsReplacedOnceLetGo) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "earlier");
    const HANDLE held = ::CreateFileA(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread letGo([held] {
        ::Sleep(300);
        ::CloseHandle(held);
    });
    const auto failure = files_.ReplaceFile(out, "new").failure;
    letGo.join();
    EXPECT_FALSE(failure) << *failure;
    EXPECT_EQ(Contents(out), "new");
    EXPECT_EQ(EntryCount(), 1u);
}

// A name that opens a device (a serial port among them) is never opened
// as a file, for reading or writing, however it is spelt; nothing waits on
// it. The test holds COM7 itself, defined as a file of its own, and the
// session's COM12: a name that reached either would read or fail
// otherwise.
TEST_F(FileAccessTest, DeviceNamesAreRefusedHoweverSpelt) {
    const std::string standIn = Path("com7-stand-in");
    Write(standIn, "the port");
    ASSERT_TRUE(::DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM7", ("\\??\\" + standIn).c_str()));
    HANDLE com12 = INVALID_HANDLE_VALUE;
    if (const char* pty = std::getenv("TROVIK_TEST_PTY_PORT"))
        com12 = ::CreateFileA((std::string("\\\\.\\") + pty).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    const std::string folder = Path("");
    const std::vector<std::string> names{
        "NUL", "nul.toml", "COM3", "com1.hex", "CON", "COM1:", "com7:", "COM7 .hex", "COM7.", "COM7:stream",
        "lpt1:", "AUX:", "prn.txt", "CONIN$", "conout$", "COM\xC2\xB9", folder + "COM7", folder + "com7:",
        "\\\\.\\COM12", "//./COM12", "\\\\?\\COM12", "\\\\.\\COM7", "\\\\.\\pipe\\trovik",
        "\\\\?\\GLOBALROOT\\Device\\Null"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_.ReadFile(name, 10).reason, "it is a device, not a file");
        EXPECT_EQ(Failure(files_.ReplaceFile(name, "x")), "it is a device, not a file");
        EXPECT_EQ(files_.CheckNewFile(name).value_or(""), "it is a device, not a file");
    }
    if (com12 != INVALID_HANDLE_VALUE) ::CloseHandle(com12);
    ::DefineDosDeviceA(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "COM7",
                       ("\\??\\" + standIn).c_str());
    EXPECT_EQ(Contents(standIn), "the port");
    // Only the names themselves: these are files.
    for (const std::string name : {"COMPUTER.HEX", "COM10.hex", "console.toml", "NULL"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files_.ReplaceFile(Path(name), "x").failure);
        EXPECT_TRUE(files_.ReadFile(Path(name), 10).ok);
    }
    const std::string longForm = "\\\\?\\" + Path("LONG.HEX");
    EXPECT_FALSE(files_.ReplaceFile(longForm, "x").failure);
    EXPECT_EQ(Contents(Path("LONG.HEX")), "x");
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
