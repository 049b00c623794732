#include <algorithm>
#include <atomic>
#include <cwctype>
#include <string>
#include <string_view>

#include "platform/win32.h"

#include "platform/file_access.h"
#include "platform/windows_text.h"

namespace trovik {
namespace {

constexpr int kRenameAttempts = 21;
constexpr DWORD kRenameRetryMs = 50;

// A path as Windows takes it, in full: the folder of a relative path is
// then known, and names of any length work.
std::wstring FullPath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return wide;
    full.resize(written);
    return full;
}

std::wstring FolderOf(const std::wstring& fullPath) {
    const auto slash = fullPath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // Keep the separator of a drive's root ("C:\"), which names the root.
    return fullPath.substr(0, slash == 2 && fullPath[1] == L':' ? slash + 1 : slash);
}

// The folder as the user named it, for messages.
std::string FolderForMessage(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (valid()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// A new file beside the target, under a name no other file has: creating
// it with CREATE_NEW never touches an existing file. Removed again unless
// released.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            LARGE_INTEGER now{};
            ::QueryPerformanceCounter(&now);
            const std::wstring path = folder + (folder.back() == L'\\' ? L"" : L"\\") + L"~trovik-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(counter++) + L"-" + std::to_wstring(now.LowPart % 100000) +
                                      L".tmp";
            HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                handle_ = handle;
                path_ = path;
                return;
            }
            error_ = ::GetLastError();
            if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~TemporaryFile() {
        Close();
        if (!path_.empty() && !released_) ::DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }
    HANDLE handle() const { return handle_; }
    const std::wstring& path() const { return path_; }
    bool Close() {
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        const BOOL closed = ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }
    void Release() { released_ = true; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
    DWORD error_ = 0;
    bool released_ = false;
};

bool InDeviceNamespace(std::wstring_view path) {
    auto starts = [&](std::wstring_view prefix) {
        if (path.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const wchar_t c = path[i] == L'/' ? L'\\' : path[i];
            if (std::towupper(c) != prefix[i]) return false;
        }
        return true;
    };
    if (starts(L"\\\\.\\") || starts(L"\\??\\")) return true;
    if (!starts(L"\\\\?\\")) return false;
    // \\?\C:\... and \\?\UNC\... are files, named past the length limit.
    const std::wstring_view rest = path.substr(4);
    const bool drive =
        rest.size() >= 3 && std::iswalpha(rest[0]) && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
    return !drive && !starts(L"\\\\?\\UNC\\");
}

// Names Windows keeps for its devices in every folder, whatever follows
// them: an extension, spaces, a colon, or a stream after it.
bool IsReservedDeviceName(std::wstring_view name) {
    name = name.substr(0, name.find(L':'));
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    std::wstring upper(name);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (upper == device) return true;
    if (upper.size() != 4 || (upper.rfind(L"COM", 0) != 0 && upper.rfind(L"LPT", 0) != 0)) return false;
    const wchar_t digit = upper[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// Whether a path names a device, never to be opened: a settings file
// named COM3: must not open a serial port, which would raise its DTR and
// RTS. Judged on the text and on the path Windows makes of it.
bool IsDevicePath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    if (InDeviceNamespace(wide)) return true;
    const std::wstring full = FullPath(path);
    if (InDeviceNamespace(full)) return true;
    const auto slash = full.find_last_of(L"\\/");
    return IsReservedDeviceName(slash == std::wstring::npos ? std::wstring_view(full)
                                                            : std::wstring_view(full).substr(slash + 1));
}

}  // namespace

FileAccess::ReadResult SystemFileAccess::ReadFile(const std::string& path, std::size_t maxBytes) {
    ReadResult result;
    if (IsDevicePath(path)) {
        result.reason = "it is a device, not a file";
        return result;
    }
    const std::wstring wide = FullPath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        result.reason = "it is a folder, not a file";
        return result;
    }
    // Others may go on reading, writing or renaming it meanwhile, as an
    // editor that holds the file open expects.
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        result.reason = WindowsErrorText(::GetLastError());
        return result;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        result.reason = "it is not a file (a pipe or a device)";
        return result;
    }
    result.bytes.resize(maxBytes);
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(maxBytes - filled, 1u << 20));
        DWORD n = 0;
        if (!::ReadFile(file.get(), result.bytes.data() + filled, chunk, &n, nullptr)) {
            result.reason = WindowsErrorText(::GetLastError());
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        filled += n;
    }
    result.bytes.resize(filled);
    result.ok = true;
    return result;
}

FileAccess::WriteResult SystemFileAccess::ReplaceFile(const std::string& path, std::string_view bytes) {
    auto failed = [](std::string reason) { return WriteResult{std::move(reason), true, {}}; };
    if (IsDevicePath(path)) return failed("it is a device, not a file");
    const std::wstring target = FullPath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failed("it is a folder");
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return failed("the file is read-only (clear Read-only in its Properties, or: attrib -r \"" + path + "\")");

    TemporaryFile temp(FolderOf(target));
    if (!temp.created())
        return failed("cannot create a file in the folder " + FolderForMessage(path) + ": " +
                      WindowsErrorText(temp.error()));

    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(temp.handle(), bytes.data() + written, chunk, &n, nullptr))
            return failed(WindowsErrorText(::GetLastError()));
        if (n == 0) return failed(WindowsErrorText(ERROR_DISK_FULL));
        written += n;
    }
    if (!::FlushFileBuffers(temp.handle())) return failed(WindowsErrorText(::GetLastError()));
    // The file's hidden, system and archive marks stay as they were, as a
    // file's permissions do on other systems.
    if (exists) {
        const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        FILE_BASIC_INFO info{};
        info.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(temp.handle(), FileBasicInfo, &info, sizeof info);
    }
    if (!temp.Close()) return failed(WindowsErrorText(::GetLastError()));

    // One rename over the target: afterwards it is either the earlier file
    // or the whole new one. (ReplaceFileW would keep the earlier file's
    // access rights too, but where it cannot move the earlier file aside it
    // may leave a file of its own beside it.)
    // Virus scanners and the search indexer open a file for a moment just
    // after it is written, the new one or the earlier one: that moment is
    // waited out, for about a second, before the rename is given up.
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temp.path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = ::GetLastError();
        if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) && attempt < kRenameAttempts) {
            ::Sleep(kRenameRetryMs);
            continue;
        }
        // A file that another program holds without sharing cannot be
        // renamed over, and Windows says "access denied".
        if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
            return failed(WindowsErrorText(ERROR_SHARING_VIOLATION));
        return failed(WindowsErrorText(error));
    }
    temp.Release();
    return {};
}

FileAccess::NewFileResult SystemFileAccess::CreateNewFile(const std::string& path, std::string_view bytes,
                                                          bool numbered) {
    auto failed = [](const std::string& name, std::string reason, bool intact) {
        return NewFileResult{name, {std::move(reason), intact, {}}};
    };
    if (IsDevicePath(path)) return failed(path, "it is a device, not a file", true);
    for (int number = 1; number < 1000; ++number) {
        const std::string name = NumberedName(path, number);
        const std::wstring full = FullPath(name);
        // CREATE_NEW: the name is taken here or not at all, whoever else tries.
        Handle file(::CreateFileW(full.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file.valid()) {
            const DWORD error = ::GetLastError();
            const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
            if (taken && numbered) continue;
            if (taken) return failed(name, "a file of that name exists", true);
            return failed(name, "cannot create a file in the folder " + FolderForMessage(name) + ": " +
                                    WindowsErrorText(error), false);
        }
        // There was no file of that name, so a failed write leaves none.
        auto fail = [&](DWORD error) {
            FILE_DISPOSITION_INFO gone{TRUE};
            ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
            return failed(name, WindowsErrorText(error), false);
        };
        for (std::size_t written = 0; written < bytes.size();) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
            DWORD n = 0;
            if (!::WriteFile(file.get(), bytes.data() + written, chunk, &n, nullptr)) return fail(::GetLastError());
            if (n == 0) return fail(ERROR_DISK_FULL);
            written += n;
        }
        if (!::FlushFileBuffers(file.get())) return fail(::GetLastError());
        return {name, {}};
    }
    return failed(path, "every name from " + path + " to " + NumberedName(path, 999) + " is taken", true);
}

FileAccess::WriteResult SystemFileAccess::UpdateFile(const std::string& path,
                                                     const std::function<std::string(const std::string&)>& change) {
    const std::string lockPath = path + ".lock";
    Handle lock(::CreateFileW(FullPath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock.valid())
        return {"cannot make its lock file " + lockPath + ": " + WindowsErrorText(::GetLastError()), true, {}};
    OVERLAPPED whole{};
    if (!::LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return {"cannot lock " + lockPath + ": " + WindowsErrorText(::GetLastError()), true, {}};
    // Held until the handle closes, after the replacement.
    const ReadResult read = ReadFile(path, 1 << 20);
    if (!read.ok && Exists(path)) return {"it cannot be read: " + read.reason, true, {}};
    return ReplaceFile(path, change(read.ok ? read.bytes : std::string()));
}

bool SystemFileAccess::Exists(const std::string& path) {
    return ::GetFileAttributesW(FullPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> SystemFileAccess::CheckNewFile(const std::string& path) {
    if (IsDevicePath(path)) return "it is a device, not a file";
    if (Exists(path)) return "a file of that name exists";
    // Windows says whether a folder takes new files only by trying: a file
    // of its own that is gone again at once.
    TemporaryFile probe(FolderOf(FullPath(path)));
    if (!probe.created())
        return "no file can be made in the folder " + FolderForMessage(path) + ": " + WindowsErrorText(probe.error());
    return std::nullopt;
}

}  // namespace trovik
