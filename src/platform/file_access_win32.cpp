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

// Names that open a device wherever they stand (CON, NUL, COM1, LPT1, and
// with any extension), and the device namespace: a settings file named COM3
// must never open a serial port.
bool IsDeviceName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0) return true;
    std::string name = path.substr(path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ')) name.pop_back();
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (name == device) return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '0' &&
           name[3] <= '9';
}

}  // namespace

FileAccess::ReadResult SystemFileAccess::ReadFile(const std::string& path, std::size_t maxBytes) {
    ReadResult result;
    if (IsDeviceName(path)) {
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
    if (IsDeviceName(path)) return failed("it is a device, not a file");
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
    if (!::MoveFileExW(temp.path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        // A file that another program holds without sharing cannot be
        // renamed over, and Windows says "access denied".
        if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
            return failed(WindowsErrorText(ERROR_SHARING_VIOLATION));
        return failed(WindowsErrorText(error));
    }
    temp.Release();
    return {};
}

bool SystemFileAccess::Exists(const std::string& path) {
    return ::GetFileAttributesW(FullPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> SystemFileAccess::CheckNewFile(const std::string& path) {
    if (IsDeviceName(path)) return "it is a device, not a file";
    if (Exists(path)) return "a file of that name exists";
    // Windows says whether a folder takes new files only by trying: a file
    // of its own that is gone again at once.
    TemporaryFile probe(FolderOf(FullPath(path)));
    if (!probe.created())
        return "no file can be made in the folder " + FolderForMessage(path) + ": " + WindowsErrorText(probe.error());
    return std::nullopt;
}

}  // namespace trovik
