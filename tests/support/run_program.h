#pragma once

// Runs a program as a user's shell would, on POSIX systems and on Windows
// alike: the arguments reach it exactly as given (no shell in between), in
// a folder of its own, with empty standard input and its output in files.

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/win32.h"
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace trovik::testing {

#ifdef _WIN32

inline std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// One argument as the C runtime's parser gives it back: quotes around
// anything with spaces or quotes, backslashes doubled only before a quote.
inline std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// CreateProcessW, tried again when Wine fails now and then to start a new
// process on a busy machine: a start that fails is not the program's doing.
// The error of the last try is left for GetLastError.
inline bool StartProcess(const std::wstring& program, std::wstring commandLine, BOOL inheritHandles, DWORD flags,
                         const std::filesystem::path& folder, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles, flags, nullptr,
                             folder.c_str(), &startup, &process))
            return true;
    }
    return false;
}

// Returns the exit code, or -1 when the program could not be started (the
// reason then is in errFile).
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const std::filesystem::path& outFile,
                      const std::filesystem::path& errFile) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto open = [&](const wchar_t* path, DWORD access, DWORD disposition) {
        return ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = open(outFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = open(errFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring commandLine = QuoteArgument(Widen(program));
    for (const auto& arg : args) commandLine += L" " + QuoteArgument(Widen(arg));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // No console: nothing that a console would start may hold the files.
    const bool started = StartProcess(Widen(program), commandLine, TRUE, DETACHED_PROCESS, folder, startup, process);
    const DWORD startError = ::GetLastError();
    if (!started && err != INVALID_HANDLE_VALUE) {
        const std::string reason = program + " could not be started: Windows error " + std::to_string(startError) + "\n";
        DWORD written = 0;
        ::WriteFile(err, reason.data(), static_cast<DWORD>(reason.size()), &written, nullptr);
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

#else

// Returns the exit code, or -1 when the program could not be started or
// ended by a signal. A program named without a folder is looked up in PATH.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const std::filesystem::path& outFile,
                      const std::filesystem::path& errFile) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace trovik::testing
