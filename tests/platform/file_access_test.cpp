#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_access_fixture.h"

namespace trovik {
namespace {

namespace fs = std::filesystem;
using testing::FileAccessTest;

// Runs body in a child process, so a signal, a file size limit or a
// changed user stays there; returns what body returned, or how the child
// ended when it did not return (ten seconds at most).
std::string InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(10);  // a body that blocks fails rather than hangs
        const std::string answer = body();
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return answer;
}

std::string Describe(const FileAccess::WriteResult& result) {
    if (result.failure)
        return "failed" + std::string(result.earlierIntact ? "" : " (earlier file not kept)") + ": " + *result.failure;
    return "written" + (result.note.empty() ? "" : ". " + result.note);
}

TEST_F(FileAccessTest, ReplacesALongerFileWholeAndKeepsItsMode) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, std::string(9000, 'x'));
    ::chmod(out.c_str(), 0640);
    EXPECT_EQ(Describe(files_.ReplaceFile(out, "new content")), "written");
    EXPECT_EQ(Contents(out), "new content");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
    EXPECT_EQ(Describe(files_.ReplaceFile(Path("fresh.hex"), "x")), "written");
    EXPECT_EQ(Contents(Path("fresh.hex")), "x");
}

// Read-only by its own bits or by those of the file a link names.
TEST_F(FileAccessTest, NeverReplacesAReadOnlyFile) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "old");
    ::chmod(out.c_str(), 0444);
    fs::create_symlink("OUTPUT.HEX", Path("link.hex"));
    for (const std::string name : {"OUTPUT.HEX", "link.hex"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Describe(files_.ReplaceFile(Path(name), "new")),
                  "failed: the file is read-only (make it writable, e.g. chmod u+w " + Path(name) + ")");
        EXPECT_EQ(Contents(out), "old");
        EXPECT_TRUE(fs::is_symlink(Path("link.hex")));
        EXPECT_EQ(EntryCount(), 2u);
    }
}

// A full disk, as far as this process can tell: a file size limit makes the
// write fail part-way. Left to itself, that limit kills the writer with
// SIGXFSZ before it can remove its temporary file.
TEST_F(FileAccessTest, WriteCutShortLeavesTheEarlierFileAndNoTemporaryFile) {
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "earlier");
    const std::string answer = InChild([&] {
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string result = Describe(SystemFileAccess().ReplaceFile(out, std::string(5801, 'n')));
        struct sigaction after {};
        ::sigaction(SIGXFSZ, nullptr, &after);
        if (after.sa_handler != SIG_DFL) result += " (SIGXFSZ left ignored)";
        return result;
    });
    EXPECT_EQ(answer, "failed: File too large");
    EXPECT_EQ(Contents(out), "earlier");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"OUTPUT.HEX"});
}

// Watches the folder for the files a write creates.
class CreatedNames {
public:
    explicit CreatedNames(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~CreatedNames() { ::close(fd_); }
    std::vector<std::string> Take() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                names.emplace_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd_;
};

// A temporary file that a crash leaves behind shows beside the target,
// named after it, and can be told for what it is; a long name still fits.
TEST_F(FileAccessTest, TemporaryFileIsNamedAfterItsTarget) {
    const std::string longName(250, 'a');
    for (const std::string& name : {std::string("OUTPUT.HEX"), longName}) {
        Write(Path(name), "earlier");
        CreatedNames created(dir_);
        EXPECT_EQ(Describe(files_.ReplaceFile(Path(name), "new")), "written");
        const auto names = created.Take();
        ASSERT_EQ(names.size(), 1u);
        const std::string stem = name.substr(0, 237);
        EXPECT_TRUE(std::regex_match(names[0], std::regex(stem + "\\.trovik-[A-Za-z0-9]{6}\\.tmp"))) << names[0];
        EXPECT_EQ(Contents(Path(name)), "new");
    }
    EXPECT_EQ(EntryCount(), 2u);
}

struct LinkCase {
    std::string what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points to ('@': in the test's folder)
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

class WriteThroughLinkTest : public FileAccessTest, public ::testing::WithParamInterface<LinkCase> {};

// The link stays; the file it names gets the content, replaced in its own
// folder with its own mode. Nothing is left beside the link.
TEST_P(WriteThroughLinkTest, TheLinkStaysAndItsTargetIsReplaced) {
    fs::create_directories(dir_ / "links");
    fs::create_directories(dir_ / "images");
    const std::string target = Path("images/OUTPUT.HEX");
    if (GetParam().targetExists) {
        Write(target, std::string(9000, 'o'));
        ::chmod(target.c_str(), 0604);
    }
    auto pointsTo = [&](const std::string& to) { return to.front() == '@' ? Path(to.substr(1)) : to; };
    for (const auto& [name, to] : GetParam().links) fs::create_symlink(pointsTo(to), Path(name));

    const std::string link = Path(GetParam().links.front().first);
    EXPECT_EQ(Describe(files_.ReplaceFile(link, "new")), "written");
    EXPECT_EQ(Contents(target), "new");
    for (const auto& [name, to] : GetParam().links) {
        EXPECT_TRUE(fs::is_symlink(Path(name))) << name;
        EXPECT_EQ(fs::read_symlink(Path(name)).string(), pointsTo(to));
    }
    EXPECT_EQ(Entries(dir_ / "images"), std::vector<std::string>{"OUTPUT.HEX"});
    if (GetParam().targetExists) {
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteThroughLinkTest,
    ::testing::Values(LinkCase{"relative", {{"links/out.hex", "../images/OUTPUT.HEX"}}, true},
                      LinkCase{"absolute", {{"links/out.hex", "@images/OUTPUT.HEX"}}, true},
                      LinkCase{"chain",
                               {{"links/out.hex", "../links/mid.hex"}, {"links/mid.hex", "../images/OUTPUT.HEX"}},
                               true},
                      LinkCase{"dangling", {{"links/out.hex", "../images/OUTPUT.HEX"}}, false}),
    [](const auto& test) { return test.param.what; });

// Devices and pipes cannot be replaced: their bytes are written into them,
// and nothing takes their place.
TEST_F(FileAccessTest, DevicesAndPipesAreWrittenIntoNeverReplaced) {
    fs::create_symlink("/dev/null", Path("sink"));
    EXPECT_EQ(Describe(files_.ReplaceFile(Path("sink"), "new")), "written");
    EXPECT_TRUE(fs::is_symlink(Path("sink")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads: refused at once, not waited on.
    EXPECT_EQ(Describe(files_.ReplaceFile(fifo, "new")),
              "failed (earlier file not kept): it is a named pipe that no program is reading");
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string image = ":1000000012\r\n";
    EXPECT_EQ(Describe(files_.ReplaceFile(fifo, image)), "written");
    std::string received(100, '\0');
    const ssize_t n = ::read(reader, received.data(), received.size());
    ::close(reader);
    EXPECT_EQ(received.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), image);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(EntryCount(), 2u);
}

// A reader that leaves part-way makes the write fail (EPIPE), reported
// like any failure; SIGPIPE would end the process, and the window with it.
TEST_F(FileAccessTest, PipeClosedByItsReaderIsAFailure) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string answer = InChild([&] {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) return std::string("no reader");
        ::fcntl(reader, F_SETFL, 0);
        std::thread leaving([reader] {
            char first[10];
            // Until the writer comes, the pipe reads as empty.
            while (::read(reader, first, sizeof first) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::close(reader);
        });
        // More than a pipe holds, so the writer is still writing when the reader goes.
        const auto result = SystemFileAccess().ReplaceFile(fifo, std::string(1 << 20, 'p'));
        leaving.join();
        return Describe(result);
    });
    EXPECT_EQ(answer, "failed (earlier file not kept): Broken pipe");
}

// Replacing a file keeps its owner: a run as root (sudo) must not leave
// the user a file that is now root's and read-only to them.
TEST_F(FileAccessTest, ReplacementKeepsTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string out = Path("OUTPUT.HEX");
    Write(out, "the user's");
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Describe(files_.ReplaceFile(out, "new")), "written");
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

// A disk is never written: the device number names no driver, so even a
// faulty write would reach nothing.
TEST_F(FileAccessTest, BlockDeviceIsRefused) {
    const std::string disk = Path("disk");
    if (::mknod(disk.c_str(), S_IFBLK | 0600, makedev(240, 77)) != 0) GTEST_SKIP() << "cannot make a device node here";
    EXPECT_EQ(Describe(files_.ReplaceFile(disk, "new")),
              "failed (earlier file not kept): it is a block device, not a regular file, a pipe or a character device, "
              "so Trovik does not write it");
    EXPECT_TRUE(fs::is_block_file(disk));
}

// The user may write the file but not its folder (here as root too: the
// child becomes nobody). No temporary file can be made, so the file is
// written in place, and the note says it was not atomic.
TEST_F(FileAccessTest, FileInAFolderTheUserCannotWriteIsWrittenInPlace) {
    const std::string out = Path("OUTPUT.HEX");
    auto inLockedFolder = [&](rlim_t sizeLimit) {
        Write(out, std::string(900, 'o'));
        ::chmod(out.c_str(), 0666);
        ::chmod(dir_.c_str(), 0555);
        const std::string answer = InChild([&] {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return std::string("cannot become nobody");
            const rlimit limit{sizeLimit, sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return Describe(SystemFileAccess().ReplaceFile(out, std::string(600, 'n')));
        });
        ::chmod(dir_.c_str(), 0755);
        return answer;
    };
    EXPECT_EQ(inLockedFolder(RLIM_INFINITY),
              "written. It was written in place, not atomically: its folder cannot be written.");
    EXPECT_EQ(Contents(out), std::string(600, 'n'));
    EXPECT_EQ(EntryCount(), 1u);

    EXPECT_EQ(inLockedFolder(100),
              "failed (earlier file not kept): its folder cannot be written, so it was being written in place, and "
              "that failed: File too large; the file may now be incomplete");
}

// A pipe nobody writes would block the reader for ever, a device would
// hand out endless or empty bytes: only a regular file (through links) is
// read. The alarm ends a read that blocks.
TEST_F(FileAccessTest, ReadsOnlyRegularFiles) {
    Write(Path("t"), "0123456789");
    fs::create_symlink("t", Path("link"));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Path("zero"));
    ::alarm(10);
    const auto link = files_.ReadFile(Path("link"), 100);
    const auto pipe = files_.ReadFile(Path("pipe"), 100);
    const auto zero = files_.ReadFile(Path("zero"), 100);
    ::alarm(0);
    EXPECT_TRUE(link.ok);
    EXPECT_EQ(link.bytes, "0123456789");
    EXPECT_FALSE(pipe.ok);
    EXPECT_EQ(pipe.reason, "it is a named pipe, not a regular file");
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.reason, "it is a character device, not a regular file");
}

}  // namespace
}  // namespace trovik
