/*
 * Adapts the console to UTF-8 text and escape sequences on Windows and does nothing special
 * elsewhere. ConsoleSession switches the output code page and enables escape sequences on standard
 * error, remembering what it changed so its destructor can restore it. StandardErrorIsTerminal on
 * Windows is true only while that mode is on.
 */
#include "platform/terminal.h"

#ifdef _WIN32
#include "platform/win32.h"
#include <shellapi.h>

#include <cstdio>

#include "platform/windows_text.h"
#else
#include <unistd.h>
#endif

namespace trovik {

#ifdef _WIN32

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If Windows cannot split its command line, the narrow argv is used; either way the program's
    // own name is dropped.
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

void UseStartersConsole() {
    // An unknown type means no standard output was given; any other type is a redirection, which
    // is kept.
    if (::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;  // redirected
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    [[maybe_unused]] std::FILE* console = std::freopen("CONOUT$", "w", stdout);
}

ConsoleSession::ConsoleSession() {
    const UINT codePage = ::GetConsoleOutputCP();
    // A code page of 0 means no console. The old page is saved only when the switch to UTF-8
    // succeeded, and 0 means there is nothing to restore.
    if (codePage != 0 && codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) restoreCodePage_ = codePage;
    DWORD mode = 0;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::GetConsoleMode(err, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        ::SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        // The saved mode could itself be 0, so a separate flag records that it must be restored.
        restoreErrorMode_ = mode;
        errorModeChanged_ = true;
    }
}

ConsoleSession::~ConsoleSession() {
    if (errorModeChanged_) ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), restoreErrorMode_);
    if (restoreCodePage_ != 0) ::SetConsoleOutputCP(restoreCodePage_);
}

#else

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void UseStartersConsole() {}

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

#endif

}  // namespace trovik
