/*
 * Turns a Windows error code into a message for the user. The file and port errors users meet most
 * get a fixed English phrase. Any other code gets the system's own text, converted from UTF-16 to
 * UTF-8 and trimmed.
 */
#include "platform/windows_text.h"

#include "platform/win32.h"

namespace trovik {

std::string WindowsErrorText(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "No such file or directory";
        case ERROR_ACCESS_DENIED:
            return "Access is denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return "another program has it open (close it there and try again)";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_WRITE_PROTECT:
            return "the disk is write-protected";
        case ERROR_NOT_SUPPORTED:
            return "The request is not supported";
        case ERROR_GEN_FAILURE:
            return "the device does not work (unplug it and plug it in again)";
        default:
            break;
    }
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? Utf8FromWide(std::wstring_view(text, length)) : std::string();
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself, so it is released
    // with LocalFree whether or not a length came back.
    if (text) ::LocalFree(text);
    // System texts end in a full stop and a line break; stripping them lets the caller add its own
    // punctuation, and a text stripped to nothing falls back to the bare number.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

}  // namespace trovik
