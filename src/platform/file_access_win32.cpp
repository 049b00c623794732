#include <algorithm>
#include <atomic>
#include <string>

#include "platform/win32.h"

#include "platform/file_access.h"
#include "platform/windows_text.h"

namespace trovik {
namespace {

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

}  // namespace

FileAccess::ReadResult SystemFileAccess::ReadFile(const std::string& path, std::size_t maxBytes) {
    ReadResult result;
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

std::optional<std::string> SystemFileAccess::ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = FullPath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a folder";
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return "the file is read-only (clear Read-only in its Properties, or: attrib -r \"" + path + "\")";

    TemporaryFile temp(FolderOf(target));
    if (!temp.created())
        return "cannot create a file in the folder " + FolderForMessage(path) + ": " + WindowsErrorText(temp.error());

    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(temp.handle(), bytes.data() + written, chunk, &n, nullptr))
            return WindowsErrorText(::GetLastError());
        if (n == 0) return WindowsErrorText(ERROR_DISK_FULL);
        written += n;
    }
    if (!::FlushFileBuffers(temp.handle())) return WindowsErrorText(::GetLastError());
    // The file's hidden, system and archive marks stay as they were, as a
    // file's permissions do on other systems.
    if (exists) {
        const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        FILE_BASIC_INFO info{};
        info.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(temp.handle(), FileBasicInfo, &info, sizeof info);
    }
    if (!temp.Close()) return WindowsErrorText(::GetLastError());

    // One rename over the target: afterwards it is either the earlier file
    // or the whole new one. (ReplaceFileW would keep the earlier file's
    // access rights too, but where it cannot move the earlier file aside it
    // may leave a file of its own beside it.)
    if (!::MoveFileExW(temp.path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        // A file that another program holds without sharing cannot be
        // renamed over, and Windows says "access denied".
        if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
            return WindowsErrorText(ERROR_SHARING_VIOLATION);
        return WindowsErrorText(error);
    }
    temp.Release();
    return std::nullopt;
}

}  // namespace trovik
