// The files' behaviour every system shares; each system's own is in
// file_access_test.cpp (POSIX) and file_access_win32_test.cpp (Windows).

#include "file_access_fixture.h"

namespace trovik {
namespace {

using testing::FileAccessTest;

// Nothing is made in a folder that does not exist: the message names the folder with the system's
// reason, and earlierIntact stays true.
TEST_F(FileAccessTest, MissingFolderIsReported) {
    const FileAccess::WriteResult result = files_.ReplaceFile(Path("no/such/OUTPUT.HEX"), "new");
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(*result.failure, "cannot create a file in the folder " + Path("no/such") + ": No such file or directory");
    EXPECT_TRUE(result.earlierIntact);
}

// The limit caps what is returned, so ten bytes read with 4 give "0123"; a folder gets its own
// reason instead of the system's.
TEST_F(FileAccessTest, ReadsAtMostWhatIsAskedAndSaysWhyNot) {
    Write(Path("t"), "0123456789");
    auto read = files_.ReadFile(Path("t"), 4);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.bytes, "0123");
    read = files_.ReadFile(Path("missing"), 4);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "No such file or directory");
    read = files_.ReadFile(dir_.string(), 4);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "it is a folder, not a file");
}

}  // namespace
}  // namespace trovik
