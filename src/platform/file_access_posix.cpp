#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"

namespace trovik {
namespace {

using WriteResult = FileAccess::WriteResult;

std::string Reason(int error) { return std::strerror(error); }

WriteResult Failed(std::string reason, bool earlierIntact = true) {
    return {.failure = std::move(reason), .earlierIntact = earlierIntact, .note = {}};
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "it is a named pipe, not a regular file": why a file of this kind is not
// read or replaced.
std::string NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    const char* kind = S_ISFIFO(mode)  ? "a named pipe"
                       : S_ISCHR(mode) ? "a character device"
                       : S_ISBLK(mode) ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something other than a file";
    return std::string("it is ") + kind + ", not a regular file";
}

// While a file is written, a write past the file size limit fails with
// EFBIG and a write into a pipe nobody reads fails with EPIPE, instead of
// killing the process (and the window with it) before it can clean up.
class SignalIgnored {
public:
    explicit SignalIgnored(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(signal_, &ignore, &previous_);
    }
    ~SignalIgnored() { ::sigaction(signal_, &previous_, nullptr); }
    SignalIgnored(const SignalIgnored&) = delete;
    SignalIgnored& operator=(const SignalIgnored&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, so that a failed close (a delayed write error) is seen.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Closes the descriptor and, unless released, removes the temporary file.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!released_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    int Close() { return fd_.Close(); }
    void Release() { released_ = true; }

private:
    Descriptor fd_;
    std::string path_;
    bool released_ = false;
};

// Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// The name the bytes finally go to: path with its symbolic links followed,
// so the link stays and its target gets the new content. A link may
// dangle; then the target is created. nullopt when a link cannot be read.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return std::nullopt;
}

// "OUTPUT.HEX.trovik-XXXXXX.tmp" beside the target, for mkstemps: a name a
// user recognises and may delete should one ever be left behind. A long
// name is shortened so the temporary name still fits.
std::string TemporaryNamePattern(const std::string& target) {
    static constexpr std::string_view kSuffix = ".trovik-XXXXXX.tmp";
    std::string name = NameOf(target);
    if (name.size() + kSuffix.size() > NAME_MAX) name.resize(NAME_MAX - kSuffix.size());
    const std::string folder = FolderOf(target);
    return (folder == "/" ? "" : folder) + "/" + name + std::string(kSuffix);
}

// Writes a device or a named pipe as it is, for it cannot be replaced:
// opened without creating or truncating it, never waiting for a reader.
// There is no earlier file to keep, so no failure claims to have kept one.
WriteResult WriteIntoSpecialFile(const std::string& path, mode_t mode, std::string_view bytes) {
    if (S_ISDIR(mode)) return Failed("it is a folder");
    if (!S_ISFIFO(mode) && !S_ISCHR(mode))
        return Failed(NotRegularReason(mode) + ", a pipe or a character device, so Trovik does not write it", false);
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENXIO && S_ISFIFO(mode)) return Failed("it is a named pipe that no program is reading", false);
        return Failed(Reason(errno), false);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return Failed(Reason(errno), false);
    if (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode)) return Failed(NotRegularReason(opened.st_mode), false);
    // From here a full pipe is waited on, as any writer waits.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (const int error = WriteAll(fd.get(), bytes)) return Failed(Reason(error), false);
    if (fd.Close() != 0) return Failed(Reason(errno), false);
    return {};
}

// The fallback when the file cannot be replaced in one step: its own bytes
// are overwritten and the rest cut off. Not atomic, so the note says so.
WriteResult WriteInPlace(const std::string& path, std::string_view bytes, const std::string& why) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Failed(why + ", and the file cannot be written in place either: " + Reason(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return Failed(Reason(errno));
    if (!S_ISREG(opened.st_mode)) return Failed(NotRegularReason(opened.st_mode));
    // Overwriting first and cutting off the rest after keeps the blocks the
    // file already has, which a full disk cannot take away.
    int error = WriteAll(fd.get(), bytes);
    if (!error && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (!error && fd.Close() != 0) error = errno;
    if (error)
        return Failed(why + ", so it was being written in place, and that failed: " + Reason(error) +
                          "; the file may now be incomplete",
                      false);
    return {.failure = std::nullopt,
            .earlierIntact = true,
            .note = "It was written in place, not atomically: " + why + "."};
}

}  // namespace

FileAccess::ReadResult SystemFileAccess::ReadFile(const std::string& path, std::size_t maxBytes) {
    ReadResult result;
    // Judged by name first, so a device is never even opened; the open
    // cannot block on a pipe swapped in meanwhile, and fstat judges again.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.reason = Reason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.reason = NotRegularReason(info.st_mode);
        return result;
    }
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        result.reason = Reason(errno);
        return result;
    }
    if (::fstat(fd.get(), &info) != 0) {
        result.reason = Reason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.reason = NotRegularReason(info.st_mode);
        return result;
    }
    result.bytes.resize(maxBytes);
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const ssize_t n = ::read(fd.get(), result.bytes.data() + filled, maxBytes - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.reason = Reason(errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    result.bytes.resize(filled);
    result.ok = true;
    return result;
}

FileAccess::WriteResult SystemFileAccess::ReplaceFile(const std::string& path, std::string_view bytes) {
    const SignalIgnored sizeLimit(SIGXFSZ);
    const SignalIgnored closedPipe(SIGPIPE);

    // stat follows links, so a link is judged by its target.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return Failed(Reason(errno));
    mode_t mode = 0666;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return WriteIntoSpecialFile(path, existing.st_mode, bytes);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            (::geteuid() != 0 && ::access(path.c_str(), W_OK) != 0))
            return Failed("the file is read-only (make it writable, e.g. chmod u+w " + path + ")");
        mode = existing.st_mode & 07777;
    } else {
        // A new file gets the permissions any program would give it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::optional<std::string> target = FollowLinks(path);
    if (!target) return WriteInPlace(path, bytes, "its symbolic link cannot be followed");
    if (exists) {
        // A link that names no file the kernel would reach (e.g. one in /proc
        // to a file since deleted) cannot be replaced by name.
        struct stat named {};
        if (::stat(target->c_str(), &named) != 0 || named.st_dev != existing.st_dev ||
            named.st_ino != existing.st_ino)
            return WriteInPlace(path, bytes, "the file it links to has no name to replace");
    }

    const std::string folder = FolderOf(*target);
    std::string pattern = TemporaryNamePattern(*target);
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            return WriteInPlace(*target, bytes, "its folder cannot be written");
        return Failed("cannot create a file in the folder " + folder + ": " + Reason(error));
    }
    TemporaryFile temp(fd, pattern);

    if (const int error = WriteAll(temp.fd(), bytes)) return Failed(Reason(error));
    // The replacement keeps the owner (a run with sudo must not take the
    // file from its user) where that is allowed, then the permissions.
    if (exists) (void)!::fchown(temp.fd(), existing.st_uid, existing.st_gid);
    if (::fchmod(temp.fd(), mode) != 0) return Failed(Reason(errno));
    if (::fsync(temp.fd()) != 0) return Failed(Reason(errno));
    if (temp.Close() != 0) return Failed(Reason(errno));
    if (::rename(temp.path().c_str(), target->c_str()) != 0) {
        const int error = errno;
        // A file mounted on its own (as containers do) stays where it is.
        if (exists && error == EBUSY) {
            ::unlink(temp.path().c_str());
            temp.Release();
            return WriteInPlace(*target, bytes, "it cannot be replaced (" + Reason(error) + ")");
        }
        return Failed(Reason(error));
    }
    temp.Release();

    // Make the rename itself durable; failing that is no reason to call
    // the save failed.
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

FileAccess::NewFileResult SystemFileAccess::CreateNewFile(const std::string& path, std::string_view bytes,
                                                          bool numbered) {
    const SignalIgnored sizeLimit(SIGXFSZ);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (int number = 1; number < 1000; ++number) {
        const std::string name = NumberedName(path, number);
        // O_EXCL: the name is taken here or not at all, whoever else tries.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666 & ~mask);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST && numbered) continue;
            if (error == EEXIST) return {name, Failed("a file of that name exists")};
            return {name, Failed("cannot create a file in the folder " + FolderOf(name) + ": " + Reason(error), false)};
        }
        // There was no file of that name, so there is no earlier one to keep.
        TemporaryFile made(fd, name);
        if (const int error = WriteAll(made.fd(), bytes)) return {name, Failed(Reason(error), false)};
        if (::fsync(made.fd()) != 0) return {name, Failed(Reason(errno), false)};
        if (made.Close() != 0) return {name, Failed(Reason(errno), false)};
        // The file's name must reach the disk too before anyone relies on it.
        const Descriptor dir(::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0 && ::fsync(dir.get()) != 0 && errno != EINVAL) return {name, Failed(Reason(errno), false)};
        made.Release();
        return {name, {}};
    }
    return {path, Failed("every name from " + path + " to " + NumberedName(path, 999) + " is taken")};
}

FileAccess::WriteResult SystemFileAccess::UpdateFile(const std::string& path,
                                                     const std::function<std::string(const std::string&)>& change) {
    const std::string lockPath = path + ".lock";
    const Descriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600));
    if (lock.get() < 0) return Failed("cannot make its lock file " + lockPath + ": " + Reason(errno));
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return Failed("cannot lock " + lockPath + ": " + Reason(errno));
    // Held until the descriptor closes, after the replacement.
    const ReadResult read = ReadFile(path, 1 << 20);
    if (!read.ok && Exists(path)) return Failed("it cannot be read: " + read.reason);
    return ReplaceFile(path, change(read.ok ? read.bytes : std::string()));
}

bool SystemFileAccess::Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> SystemFileAccess::CheckNewFile(const std::string& path) {
    if (Exists(path)) return "a file of that name exists";
    const std::string folder = FolderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "no file can be made in the folder " + folder + ": " + Reason(errno);
    return std::nullopt;
}

}  // namespace trovik
