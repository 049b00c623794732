// The Windows window's driver: trovik.exe under Wine, driven with the
// messages a keyboard, a mouse and the system send, read through the
// messages every Windows control answers.

#include "ui/window_driver_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "text/utf16_text.h"

namespace trovik::testing {
namespace {

// This id is tried first; when the control holds an Edit child, the text goes into that child
// instead of the combo box itself.
constexpr int kFileNameBox = 0x47C;   // cmb13: the file dialog's file name
constexpr int kFileNameEdit = 0x480;  // edt1, where a dialog has no cmb13

std::string Utf8Text(HWND window) { return Utf8Of(Text(window)); }

// Keys pressed on the keyboard itself, held modifiers first: Windows makes
// of them what it makes of a real keyboard's (accelerators, Alt+F4).
void PressKeys(std::initializer_list<WORD> keys) {
    // The downs go in first, in the order given, so a modifier such as VK_MENU or VK_CONTROL is
    // already held when the next key goes down.
    std::vector<INPUT> input;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        down.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.push_back(down);
    }
    // The ups follow in reverse order, walking the list backwards. For {VK_CONTROL, 'S'} the input
    // is Ctrl down, S down, S up, Ctrl up: four events in one SendInput call, each up a copy of
    // its down with KEYEVENTF_KEYUP added.
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT up = input[static_cast<std::size_t>(--it - keys.begin())];
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(up);
    }
    // SendInput returns how many events it inserted, so a smaller count means the input was cut
    // off partway; the test records a failure and goes on.
    EXPECT_EQ(::SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)), input.size());
}

class Win32WindowDriver : public WindowDriver {
public:
    // Every other method dereferences m_trovik, so Start must come first. It fails when the main
    // window never appeared, even if the process itself started.
    bool Start(const fs::path& folder, const std::string& port) override {
        m_trovik = std::make_unique<Trovik>(folder, port);
        return m_trovik->Main() != nullptr;
    }

    std::string ProgramName() override { return "trovik"; }
    bool TabStopsAtCheckedRadioButton() override { return true; }
    std::string Title() override { return Utf8Text(Main()); }
    std::string Text(int id) override { return Utf8Text(Control(id)); }
    // The qualified name reaches the free Checked(HWND) helper, which this member's own name would
    // otherwise hide.
    bool Checked(int id) override { return trovik::testing::Checked(Control(id)); }
    bool Shown(int id) override { return ::IsWindowVisible(Control(id)) != FALSE; }

    std::vector<std::string> Entries(int id) override {
        std::vector<std::string> entries;
        const HWND list = Control(id);
        const auto count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
        for (WPARAM i = 0; static_cast<LRESULT>(i) < count; ++i) {
            // The buffer is one longer than CB_GETLBTEXTLEN's count, leaving room for the null
            // CB_GETLBTEXT writes; c_str() then cuts the string at that null.
            std::wstring entry(static_cast<std::size_t>(::SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
            entries.push_back(Utf8Of(entry.c_str()));
        }
        return entries;
    }

    // The program's tooltips answer with a text in its own memory.
    std::string Tip(int id) override {
        // TTM_GETTEXTW's pointer is read inside the program's process, so the TOOLINFOW and its
        // text buffer live there in one block: the structure first, then kChars wide characters.
        const HANDLE process = m_trovik->Process();
        constexpr std::size_t kChars = 1024;
        auto* there = static_cast<BYTE*>(::VirtualAllocEx(process, nullptr, sizeof(TOOLINFOW) + kChars * sizeof(wchar_t),
                                                          MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (there == nullptr) return {};
        std::wstring tip;
        // Walks the top-level tooltip windows in turn, skipping any not owned by the main window
        // and stopping at the first that gives a non-empty text.
        for (HWND tips = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tips != nullptr && tip.empty();
             tips = ::FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) {
            if (::GetWindow(tips, GW_OWNER) != Main()) continue;
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = Main();
            // The tool is looked up by the main window together with the control's handle as its
            // id.
            tool.uId = reinterpret_cast<UINT_PTR>(Control(id));
            tool.lpszText = reinterpret_cast<wchar_t*>(there + sizeof(TOOLINFOW));
            // The zeroed buffer is copied over the remote text first, so a tooltip that writes
            // nothing leaves an empty string rather than an earlier window's text.
            std::vector<wchar_t> text(kChars, L'\0');
            SIZE_T moved = 0;
            ::WriteProcessMemory(process, there, &tool, sizeof tool, &moved);
            ::WriteProcessMemory(process, tool.lpszText, text.data(), kChars * sizeof(wchar_t), &moved);
            ::SendMessageW(tips, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(there));
            ::ReadProcessMemory(process, tool.lpszText, text.data(), kChars * sizeof(wchar_t), &moved);
            // Forcing the last character to null keeps the copy into tip inside the buffer even
            // when the text filled all 1024 characters.
            text.back() = L'\0';
            tip = text.data();
        }
        ::VirtualFreeEx(process, there, 0, MEM_RELEASE);
        // Empty when the allocation failed or no owned tooltip had text for this control.
        return Utf8Of(tip);
    }

    int Focus() override {
        const HWND focus = m_trovik->Focus();
        // Focus on the main window itself, on another window, or nowhere gives 0.
        return focus != nullptr && ::IsChild(Main(), focus) ? ::GetDlgCtrlID(focus) : 0;
    }

    std::string SelectedText(int id) override {
        // EM_GETSEL's start and end are character positions. An empty selection, or an end past
        // the text, gives "". For example, "N0CALL" selected from 1 to 4 gives "0CA".
        const auto [start, end] = Selection(Control(id));
        // Qualified to reach the wide Text(HWND) helper rather than this class's Text(int).
        const std::wstring text = trovik::testing::Text(Control(id));
        return start < end && end <= text.size() ? Utf8Of(text.substr(start, end - start)) : std::string();
    }

    bool Enabled() override { return ::IsWindowEnabled(Main()) != FALSE; }

    void TypeInto(int id, const std::string& text) override { m_trovik->TypeInto(id, Widen(text)); }

    // Posted, not sent, so the driver is not held while the click's handler runs, for example one
    // that opens a modal box the test must then answer.
    void Click(int id) override { ::PostMessageW(Control(id), BM_CLICK, 0, 0); }

    void Press(Key key) override {
        switch (key) {
            // These four keys are posted straight to the focused window. The others go through the
            // system's input via PressKeys, so accelerators and Alt+F4 handling see them.
            case Key::Enter: m_trovik->Key(VK_RETURN); break;
            case Key::Escape: m_trovik->Key(VK_ESCAPE); break;
            case Key::Tab: m_trovik->Key(VK_TAB); break;
            case Key::Down: m_trovik->Key(VK_DOWN); break;
            case Key::F1: PressKeys({VK_F1}); break;
            case Key::AltF4: PressKeys({VK_MENU, VK_F4}); break;
            case Key::CtrlS: PressKeys({VK_CONTROL, 'S'}); break;
        }
    }

    // Up from the first item round to the last, then Enter, which the
    // menu's own loop reads. (The A of "&About Trovik..." would do on
    // Windows; Wine puts an "&About Wine" of its own before it.)
    void ChooseAboutFromMenu(bool byKeyboard) override {
        // The focus is read before the menu opens; the Up and Enter keys are later posted to that
        // window.
        const HWND focus = m_trovik->Focus();
        if (byKeyboard) {
            // Alt+Space as the keyboard gives it once translated.
            const UINT space = ::MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC);
            ::PostMessageW(focus, WM_SYSCHAR, L' ', static_cast<LPARAM>(1 | (space << 16) | (1u << 29)));
        } else {
            // A right click on the dialog's background.
            RECT window{};
            ::GetWindowRect(Main(), &window);
            ::PostMessageW(Main(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Main()),
                           MAKELPARAM(window.left + 8, window.bottom - 8));
        }
        // On failure ASSERT_TRUE returns from this method, so no keys are sent when no menu of the
        // program's process became visible.
        ASSERT_TRUE(WaitFor([&] { return m_trovik->OpenMenu() != nullptr; })) << "the menu did not open";
        m_trovik->Key(VK_UP, 0, focus);
        m_trovik->Key(VK_RETURN, 0, focus);
    }

    // menuItem is passed unchanged as WM_SYSCOMMAND's wParam, so it must be a system command
    // value.
    void Command(int menuItem) override {
        ::PostMessageW(Main(), WM_SYSCOMMAND, static_cast<WPARAM>(menuItem), 0);
    }

    void CloseWindow() override { ::PostMessageW(Main(), WM_CLOSE, 0, 0); }

    std::optional<MessageBox> AnswerMessageWith(const std::string& button, int milliseconds) override {
        const Trovik::Box box = m_trovik->WaitForMessageBox(milliseconds);
        // A null window means no message box appeared within milliseconds.
        if (box.window == nullptr) return std::nullopt;
        // The last field is true only when the box's owner is the main window.
        MessageBox shown{Utf8Text(box.window), Utf8Of(box.text), {}, ::GetWindow(box.window, GW_OWNER) == Main()};
        for (const std::wstring& name : box.buttons) shown.buttons.push_back(Utf8Of(name));
        // The box's contents are captured before answering because Answer waits for the box to go.
        // An empty button string makes Answer press Enter instead.
        EXPECT_TRUE(m_trovik->Answer(box, WideFromUtf8(button)));
        return shown;
    }

    std::optional<std::string> CloseHelp(int milliseconds) override {
        const HWND help = m_trovik->WaitForWindow(L"trovik Help", Main(), milliseconds);
        if (help == nullptr) return std::nullopt;
        // Control 100 holds the help text; carriage returns are dropped so callers see "\n" line
        // ends only.
        std::string text = Utf8Text(::GetDlgItem(help, 100));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        m_trovik->Key(VK_ESCAPE, 0, help);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(help) || !::IsWindowVisible(help); }));
        return text;
    }

    std::optional<std::vector<std::string>> CloseAbout() override {
        const HWND about = m_trovik->WaitForWindow(L"About Trovik", Main());
        if (about == nullptr) return std::nullopt;
        std::vector<std::string> lines;
        // Takes the text of every Static child in z-order, so a Static with no text still adds an
        // empty line.
        for (HWND child = ::GetWindow(about, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
            if (::lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0) lines.push_back(Utf8Text(child));
        m_trovik->Key(VK_RETURN, 0, ::GetDlgItem(about, IDOK));
        // Only the window's destruction counts here; unlike the help window, a hidden About window
        // is not taken as closed.
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(about); }));
        return lines;
    }

    // The name typed into the dialog's file name box, then its OK button.
    bool AnswerFileDialog(const std::optional<std::string>& path) override {
        HWND dialog = nullptr;
        // Either title is accepted, so one method answers both open and save. WaitFor's result is
        // ignored because dialog itself shows whether one appeared within 30 seconds.
        WaitFor([&] {
            dialog = m_trovik->FindWindow(L"Open", Main());
            if (dialog == nullptr) dialog = m_trovik->FindWindow(L"Save As", Main());
            return dialog != nullptr;
        }, 30000);
        if (dialog == nullptr) return false;
        if (path) {
            HWND name = ::GetDlgItem(dialog, kFileNameBox);
            if (name != nullptr && ::FindWindowExW(name, nullptr, L"Edit", nullptr) != nullptr)
                name = ::FindWindowExW(name, nullptr, L"Edit", nullptr);
            if (name == nullptr) name = ::GetDlgItem(dialog, kFileNameEdit);
            // A dialog with neither name control fails without any button being clicked.
            if (name == nullptr) return false;
            ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(*path).c_str()));
        }
        ::PostMessageW(::GetDlgItem(dialog, path ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        return WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); });
    }

    std::string WaitForProgress(const std::string& part) override {
        const HWND progress = m_trovik->WaitForProgressBox();
        if (progress == nullptr) return {};
        // The progress box's first Static child is read as its status line.
        const HWND line = ::FindWindowExW(progress, nullptr, L"Static", nullptr);
        std::string text;
        // The text is reread on each poll. It is returned only if it holds part at the end, so a
        // timed-out wait gives "", as does a missing progress box.
        WaitFor([&] { return (text = Utf8Text(line)).find(part) != std::string::npos; }, 30000);
        return text.find(part) != std::string::npos ? text : std::string();
    }

    void StopProgress() override {
        // Only a box titled "trovik" that is owned by the main window and holds a progress bar
        // gets the Escape; with none, nothing is sent.
        if (const HWND progress = m_trovik->FindWindow(L"trovik", Main(), true)) m_trovik->Key(VK_ESCAPE, 0, progress);
    }

    bool ProgressShown() override { return m_trovik->FindWindow(L"trovik", Main(), true) != nullptr; }

    // A wait of 0 only checks whether the process has already ended.
    bool WaitUntilEnded(int milliseconds) override { return m_trovik->Ended(static_cast<DWORD>(milliseconds)); }
    int ExitCode() override { return static_cast<int>(m_trovik->ExitCode()); }

    // As Windows asks each window when the user signs out: first whether
    // the session may end, then that it does.
    void EndSession() override {
        DWORD_PTR answer = 0;
        // Each send has a 20-second timeout. A send that fails or times out ends the method before
        // WM_ENDSESSION is sent. The program must answer TRUE to let the session end.
        ASSERT_TRUE(::SendMessageTimeoutW(Main(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &answer));
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
        // A wParam of TRUE tells the window that the session really is ending.
        ASSERT_TRUE(::SendMessageTimeoutW(Main(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 20000, &answer));
    }
    int SessionEndExitCode() override { return 0; }

private:
    HWND Main() const { return m_trovik->Main(); }
    // Calls GetDlgItem on the main window, so an id that is not one of its controls gives null.
    HWND Control(int id) const { return m_trovik->Control(id); }

    std::unique_ptr<Trovik> m_trovik;
};

}  // namespace

// The class sits in an anonymous namespace, so this factory is the only way to reach it from
// outside the file.
std::unique_ptr<WindowDriver> MakeWindowDriver() { return std::make_unique<Win32WindowDriver>(); }

}  // namespace trovik::testing
