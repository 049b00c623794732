#pragma once

// trovik.exe as a user meets it, for the programs that drive the Windows
// window (its WindowDriver, its own tests, its pictures): it runs as a
// program of its own in a folder with the template, takes keyboard
// messages and button clicks, and shows what it holds through the messages
// every Windows control answers.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/win32.h"
#include "ui/window_driver.h"

namespace trovik::testing {

inline constexpr wchar_t kMainTitle[] = L"Trovik  APRS Configuration";

inline std::wstring Text(HWND window) {
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(length + 1, L'\0');
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                          5000, &length);
    text.resize(length);
    return text;
}

inline std::string Utf8Of(const std::wstring& text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// trovik.exe, started in a folder; ended at the end of the test if it is
// still running.
class Trovik {
public:
    Trovik(const fs::path& folder, const std::string& simulatedPort) {
        // The child takes this process's environment as it is at its start.
        ::SetEnvironmentVariableW(L"TROVIK_SIMULATED_PORT", Widen(simulatedPort).c_str());
        std::wstring commandLine = L"\"" + Widen(TROVIK_GUI) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        m_started = StartProcess(Widen(TROVIK_GUI), commandLine, FALSE, 0, folder, startup, m_process);
        ::SetEnvironmentVariableW(L"TROVIK_SIMULATED_PORT", nullptr);
        if (!m_started) return;
        m_main = WaitForWindow(kMainTitle, nullptr);
        // Ready as a user meets it: the window shown and active, the focus
        // in it. Keys posted before that would go nowhere.
        if (m_main != nullptr)
            WaitFor([this] { return Focus() != nullptr && ::IsChild(m_main, Focus()); });
    }
    ~Trovik() {
        if (m_started && !Ended(0)) ::TerminateProcess(m_process.hProcess, 99);
        if (m_started) {
            ::WaitForSingleObject(m_process.hProcess, 10000);
            ::CloseHandle(m_process.hThread);
            ::CloseHandle(m_process.hProcess);
        }
    }

    HWND Main() const { return m_main; }
    HWND Control(int id) const { return ::GetDlgItem(m_main, id); }

    // A visible top-level window of the program with this title and owner
    // (null: any owner); a progress box (a window with a progress bar) or
    // not.
    HWND FindWindow(const std::wstring& title, HWND owner, bool progress = false) const {
        struct Search {
            DWORD process;
            const std::wstring* title;
            HWND owner;
            bool progress;
            HWND found;
        } search{m_process.dwProcessId, &title, owner, progress, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                if (process != s->process || !::IsWindowVisible(window) || Text(window) != *s->title) return TRUE;
                if (s->owner != nullptr && ::GetWindow(window, GW_OWNER) != s->owner) return TRUE;
                if ((::FindWindowExW(window, nullptr, L"msctls_progress32", nullptr) != nullptr) != s->progress) return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND WaitForWindow(const std::wstring& title, HWND owner, int milliseconds = 30000, bool progress = false) const {
        HWND found = nullptr;
        WaitFor([&] { return (found = FindWindow(title, owner, progress)) != nullptr; }, milliseconds);
        return found;
    }
    HWND WaitForProgressBox() const { return WaitForWindow(L"trovik", m_main, 30000, true); }

    // The menu the program shows now, if any.
    HWND OpenMenu() const {
        for (HWND menu = ::FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu != nullptr;
             menu = ::FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(menu, &process);
            if (process == m_process.dwProcessId && ::IsWindowVisible(menu)) return menu;
        }
        return nullptr;
    }

    HWND Focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(m_process.dwThreadId, &info) ? info.hwndFocus : nullptr;
    }

    // A key as the keyboard gives it: down, its character where it has
    // one, up. Posted to the window with the focus, as Windows does.
    void Key(UINT virtualKey, wchar_t character = 0, HWND to = nullptr) const {
        HWND target = to != nullptr ? to : Focus();
        if (target == nullptr) target = m_main;  // not active again yet
        const UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
        ::PostMessageW(target, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
        if (character != 0) ::PostMessageW(target, WM_CHAR, character, static_cast<LPARAM>(1 | (scan << 16)));
        ::PostMessageW(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
    }

    // Moves the focus to a box, as Tab would, and types over its text: the
    // characters as the keyboard's translation hands them to the box.
    void TypeInto(int id, const std::wstring& text) const {
        const HWND box = Control(id);
        ::SendMessageW(m_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
        ::SendMessageW(box, EM_SETSEL, 0, -1);
        // Nothing to type clears the box, as Backspace does.
        if (text.empty()) ::SendMessageW(box, WM_CHAR, VK_BACK, 1);
        for (wchar_t c : text) ::SendMessageW(box, WM_CHAR, c, 1);
    }

    // A click on a button; `done` says when the window has taken it.
    void Click(int id, const std::function<bool()>& done = [] { return true; }) const {
        ::PostMessageW(Control(id), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitFor(done)) << "control " << id << " did not take the click";
    }

    // The next message box (the program's name as its title); its texts:
    // the first it shows, then, after an empty line, its details (the text
    // of its edit box, if it has one). Buttons without their '&'.
    struct Box {
        HWND window = nullptr;
        std::wstring text;
        std::vector<std::wstring> buttons;
    };
    Box WaitForMessageBox(int milliseconds = 30000) const {
        Box box;
        box.window = WaitForWindow(L"trovik", nullptr, milliseconds);
        if (box.window == nullptr) return box;
        std::wstring details;
        for (HWND child = ::GetWindow(box.window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const std::wstring name = ClassOf(child);
            if (::lstrcmpiW(name.c_str(), L"Static") == 0 && box.text.empty()) box.text = Text(child);
            if (::lstrcmpiW(name.c_str(), L"Edit") == 0) details = Text(child);
            if (::lstrcmpiW(name.c_str(), L"Button") == 0 && ::IsWindowVisible(child)) {
                std::wstring label = Text(child);
                label.erase(std::remove(label.begin(), label.end(), L'&'), label.end());
                box.buttons.push_back(label);
            }
        }
        if (!details.empty()) box.text += L"\n\n" + details;
        box.text.erase(std::remove(box.text.begin(), box.text.end(), L'\r'), box.text.end());
        return box;
    }
    // A click on the box's button of this text, or Enter for none; waits
    // for the box to go.
    bool Answer(const Box& box, const std::wstring& button = L"") const {
        if (box.window == nullptr) return false;
        HWND chosen = nullptr;
        for (HWND child = ::GetWindow(box.window, GW_CHILD); child != nullptr && !button.empty();
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            std::wstring label = Text(child);
            label.erase(std::remove(label.begin(), label.end(), L'&'), label.end());
            if (::lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0 && label == button) chosen = child;
        }
        if (chosen != nullptr)
            ::PostMessageW(chosen, BM_CLICK, 0, 0);
        else
            Key(VK_RETURN, 0, ::GetDlgItem(box.window, IDOK) != nullptr ? ::GetDlgItem(box.window, IDOK) : box.window);
        return WaitFor([&] { return !::IsWindow(box.window) || !::IsWindowVisible(box.window); });
    }

    // A rectangle at the same address in this process and in the
    // program's, for a message whose pointer may or may not be carried
    // across; null when no such address is free in both.
    RECT* SharedRect(const RECT& value) const {
        for (int attempt = 0; attempt < 20; ++attempt) {
            void* there = ::VirtualAllocEx(m_process.hProcess, nullptr, sizeof(RECT), MEM_RESERVE | MEM_COMMIT,
                                           PAGE_READWRITE);
            if (there == nullptr) return nullptr;
            if (::VirtualAlloc(there, sizeof(RECT), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != there) continue;
            *static_cast<RECT*>(there) = value;
            SIZE_T written = 0;
            if (!::WriteProcessMemory(m_process.hProcess, there, &value, sizeof value, &written)) return nullptr;
            return static_cast<RECT*>(there);
        }
        return nullptr;
    }

    HANDLE Process() const { return m_process.hProcess; }

    bool Ended(DWORD milliseconds) const { return ::WaitForSingleObject(m_process.hProcess, milliseconds) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
    HWND m_main = nullptr;
};

inline bool Checked(HWND button) { return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

inline std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

}  // namespace trovik::testing
