// The Win32 backend's primitives for the program, its windows and its
// boxes: the message loops, posted tasks, placement, icons, message boxes,
// file dialogs, the built-in help and the end of the session.

#include <algorithm>
#include <map>
#include <memory>

#include "framework/framework_win32.h"
#include "framework/toolkit.h"

namespace afx {
namespace {

// The message that carries a task to run at once; its lParam holds the heap std::function made by
// PostTask, and TaskProcedure takes it over.
constexpr UINT kRunTask = WM_APP + 1;
// These ids are given to the children of the templates built in ShowHelp and ShowMessageBox, and
// are looked up again by HelpProcedure, BoxProcedure and FitBoxText. They must differ from IDOK,
// IDCANCEL, IDYES and IDNO (1, 2, 6 and 7).
constexpr int kHelpTextId = 100;
constexpr int kBoxIconId = 101;
constexpr int kBoxTextId = 102;
constexpr int kBoxDetailsLabelId = 103;
constexpr int kBoxDetailsId = 104;

// Tasks for the windows' thread go through a window of its own that no
// one sees, each in a message of its own (or a timer's id): modal loops
// that are not the program's (a message box's, a menu's) deliver them too.
HWND taskWindow = nullptr;

// Runs one posted task. For kRunTask the function pointer is in lParam; for WM_TIMER it is the
// timer's id in wParam, because PostTask uses the pointer as that id. The timer is killed first,
// so a delayed task fires once. The unique_ptr deletes the function after it runs, even if it
// throws. Other messages go to the default procedure.
LRESULT CALLBACK TaskProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunTask && message != WM_TIMER) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_TIMER) ::KillTimer(hwnd, wParam);
    const std::unique_ptr<std::function<void()>> task(
        reinterpret_cast<std::function<void()>*>(message == WM_TIMER ? wParam : static_cast<WPARAM>(lParam)));
    (*task)();
    return 0;
}

// Makes the task window once; later calls return at once. HWND_MESSAGE makes it a message-only
// window that is never shown and only gets posted messages and timers. RunToolkit and RunLoopUntil
// call this; PostTask needs it to have run.
void MakeTaskWindow() {
    if (taskWindow != nullptr) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TaskProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TrovikTasks";
    ::RegisterClassW(&windowClass);
    taskWindow = ::CreateWindowExW(0, windowClass.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
}

// Texts of edit boxes end their lines with CR LF.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

// Dialog procedure of ShowHelp's box. WM_INITDIALOG's lParam is the wide text that ShowHelp keeps
// alive until the box ends. Returning FALSE keeps the focus set here on Close. OK, Cancel (Escape
// or the Close button) and the frame's close button all end the box with IDCANCEL. Other commands
// are claimed but do nothing.
INT_PTR CALLBACK HelpProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetDlgItemTextW(hwnd, kHelpTextId, reinterpret_cast<const wchar_t*>(lParam));
            CenterWindow(hwnd);
            ::SetFocus(::GetDlgItem(hwnd, IDCANCEL));
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) ::EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case WM_CLOSE:
            ::EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

// A message box with details: its texts, and whether it asks.
struct BoxTexts {
    // Both texts already end their lines with CR LF, because ShowMessageBox passes them through
    // WithCrLf.
    std::wstring summary;
    std::wstring details;
    // Chooses the Yes and No buttons and the question icon. It also makes Escape or closing answer
    // No; when false, the box gets OK and the warning icon.
    bool yesNo = false;
};

// A child's rectangle in its dialog's client coordinates.
RECT ChildRect(HWND dialog, HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The text's box gets the height its text wraps to in its font, and what
// is below it moves with it.
void FitBoxText(HWND box, const std::wstring& text) {
    const HWND label = ::GetDlgItem(box, kBoxTextId);
    const RECT shown = ChildRect(box, label);
    // Only the width is fixed here. DT_CALCRECT with DT_WORDBREAK makes DrawTextW set the bottom
    // to the wrapped text's height, without drawing anything.
    RECT needed{0, 0, shown.right - shown.left, 0};
    const HDC dc = ::GetDC(label);
    // The label's own font is selected so the measure matches what the static control draws. The
    // old font is put back before the DC is released.
    const HGDIOBJ font = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ::SelectObject(dc, font);
    ::ReleaseDC(label, dc);
    // For example, a label 26 pixels tall whose text needs 52 pixels gives a change of 26, so the
    // controls below and the frame move or grow by 26. A text shorter than the label gives a
    // negative change, and everything moves up.
    const int change = (needed.bottom - needed.top) - (shown.bottom - shown.top);
    if (change == 0) return;
    constexpr UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(label, nullptr, 0, 0, shown.right - shown.left, needed.bottom - needed.top, kKeep | SWP_NOMOVE);
    // Only the children below the text move; the icon and the label keep their places. An id this
    // box lacks, such as IDYES in an OK box, is skipped.
    for (const int id : {kBoxDetailsLabelId, kBoxDetailsId, IDOK, IDYES, IDNO}) {
        const HWND child = ::GetDlgItem(box, id);
        if (child == nullptr) continue;
        const RECT rect = ChildRect(box, child);
        ::SetWindowPos(child, nullptr, rect.left, rect.top + change, 0, 0, kKeep | SWP_NOSIZE);
    }
    // The frame grows by the same amount, so the moved buttons stay inside it.
    RECT frame{};
    ::GetWindowRect(box, &frame);
    ::SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + change, kKeep | SWP_NOMOVE);
}

// Dialog procedure of the detailed message box. WM_INITDIALOG's lParam points at ShowMessageBox's
// BoxTexts, which lives until the box returns. The answer for Escape and closing (IDNO for a
// question, IDOK otherwise) is kept in DWLP_USER so later messages can read it. A button ends the
// box with its own id.
INT_PTR CALLBACK BoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto& texts = *reinterpret_cast<const BoxTexts*>(lParam);
            ::SetWindowLongPtrW(hwnd, DWLP_USER, texts.yesNo ? IDNO : IDOK);
            ::SetDlgItemTextW(hwnd, kBoxTextId, texts.summary.c_str());
            ::SetDlgItemTextW(hwnd, kBoxDetailsId, texts.details.c_str());
            // With a null instance, LoadIconW gives a shared system icon, which is not destroyed.
            const HICON icon = ::LoadIconW(nullptr, texts.yesNo ? IDI_QUESTION : IDI_WARNING);
            ::SendDlgItemMessageW(hwnd, kBoxIconId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            // Fitting comes before centring, so the box is centred at its final height.
            FitBoxText(hwnd, texts.summary);
            CenterWindow(hwnd);
            ::SetFocus(::GetDlgItem(hwnd, texts.yesNo ? IDYES : IDOK));
            // FALSE tells the dialog manager that focus was set here; otherwise it would go to the
            // first tab stop, which is the details edit box.
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDOK || id == IDYES || id == IDNO)
                ::EndDialog(hwnd, id);
            else if (id == IDCANCEL)  // Escape: OK, or No to a question
                ::EndDialog(hwnd, ::GetWindowLongPtrW(hwnd, DWLP_USER));
            return TRUE;
        }
        case WM_CLOSE:
            ::EndDialog(hwnd, ::GetWindowLongPtrW(hwnd, DWLP_USER));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// Takes one message and dispatches it, returning false when the loop should end. On WM_QUIT the
// quit is posted again with its code, so the loop outside this one also ends, and RunMessageLoop
// can read the code. A GetMessageW error (-1) ends the loop without posting. Messages taken by
// PreTranslateDialogMessage are neither translated nor dispatched.
bool PumpMessage() {
    MSG msg{};
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    if (got == -1) return false;
    if (PreTranslateDialogMessage(msg)) return true;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    return true;
}

// Answers WM_QUERYENDSESSION with TRUE after calling SystemAsksToEnd. Any other message is handled
// as WM_ENDSESSION: its wParam, which says whether the session really ends, goes to
// SystemAnswered.
LRESULT OnSessionEnd(UINT message, WPARAM wParam) {
    // Asked first: a run on the chip is stopped at once, so that the chip
    // leaves program mode before the session goes; ending is allowed. The
    // process ends when the answer returns: the work must have ended first.
    if (message == WM_QUERYENDSESSION) {
        SystemAsksToEnd();
        return TRUE;
    }
    SystemAnswered(wParam != FALSE);
    return 0;
}

// Not shared: a shared icon is one size for every request.
std::pair<HICON, HICON> IconsForDpi(int iconId, UINT dpi) {
    // Keyed by icon id and DPI, so a window on a monitor with another DPI loads its sizes once,
    // and later windows reuse them. The icons are kept and never destroyed.
    static std::map<std::pair<int, UINT>, std::pair<HICON, HICON>> loaded;  // for the program's life
    if (auto it = loaded.find({iconId, dpi}); it != loaded.end()) return it->second;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The sizes are the system's big and small icon metrics at this DPI: for example, 32 and 16
    // pixels at 96 DPI, and 48 and 24 at 144 DPI.
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                               SystemMetricForDpi(metricX, dpi), SystemMetricForDpi(metricY, dpi), 0));
    };
    const std::pair<HICON, HICON> icons{load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON)};
    // Only a pair whose big icon loaded is cached, so a missing resource is tried again on the
    // next call. The null pair is still returned.
    if (icons.first != nullptr) loaded[{iconId, dpi}] = icons;
    return icons;
}

// ---------------------------------------------------------------------------
// The program and its loops

int RunToolkit(int, char*[], const std::function<int()>& program) {
    // Registers the standard, Windows 95 and progress bar control classes before the program makes
    // any window.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    // The task window must exist before the program posts its first task.
    MakeTaskWindow();
    return program();
}

// Pumps messages until WM_QUIT or an error. It then removes the quit that PumpMessage posted again
// and returns its code. After an error no quit is waiting, so the result is 0.
int RunMessageLoop() {
    while (PumpMessage()) {
    }
    MSG quit{};
    return ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? static_cast<int>(quit.wParam) : 0;
}

// Each nested loop ends in turn, because PumpMessage posts the quit again for the loop outside it.
void QuitLoops(int exitCode) { ::PostQuitMessage(exitCode); }

// Runs a nested loop and checks done before each wait, so a change to done that comes without a
// message is seen only when the next message arrives. Returns false if the loop was quit, leaving
// the quit queued for outer loops.
bool RunLoopUntil(const std::function<bool()>& done) {
    MakeTaskWindow();
    while (!done())
        if (!PumpMessage()) return false;
    return true;
}

// Moves the task to the heap, and its pointer travels in the message or as the timer id;
// TaskProcedure deletes it after running it. A delay of 0 or less posts the task to run after the
// messages already queued. A positive delay sets a timer that is killed when it fires.
void PostTask(std::function<void()> task, int delayMs) {
    auto* posted = new std::function<void()>(std::move(task));
    if (delayMs > 0) ::SetTimer(taskWindow, reinterpret_cast<UINT_PTR>(posted), static_cast<UINT>(delayMs), nullptr);
    else ::PostMessageW(taskWindow, kRunTask, 0, reinterpret_cast<LPARAM>(posted));
}

// Milliseconds since the system started. GetTickCount64 does not wrap, and clock changes do not
// move it.
std::int64_t MonotonicMilliseconds() { return static_cast<std::int64_t>(::GetTickCount64()); }

// Doubles the buffer until the path fits. GetModuleFileNameW returns the buffer's size when it
// truncates, so a length below the size means the whole path was copied; the sizes tried are 260,
// then 520, and so on. A failure gives an empty string.
std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return Utf8FromWide(path.substr(0, length));
        path.resize(path.size() * 2);
    }
}

// ---------------------------------------------------------------------------
// Windows

AfxWindowHandle ActiveWindow() {
    const HWND active = ::GetActiveWindow();
    // An active window that is disabled is reported as none.
    return active != nullptr && ::IsWindowEnabled(active) ? active : nullptr;
}

// Returns whether the window was visible before, which is what Win32's ShowWindow returns; it does
// not say whether the call worked.
bool ShowWindow(AfxWindowHandle window, bool shown) { return ::ShowWindow(window, shown ? SW_SHOW : SW_HIDE) != FALSE; }

// The state is read from the top-level window that holds the given one, so a control reports its
// dialog's state.
bool WindowEnabled(AfxWindowHandle window) { return ::IsWindowEnabled(::GetAncestor(window, GA_ROOT)) != FALSE; }

// Like WindowEnabled, this acts on the top-level window, not on the control itself.
void EnableWindow(AfxWindowHandle window, bool enabled) { ::EnableWindow(::GetAncestor(window, GA_ROOT), enabled); }

// A null window or one not shown yet is not activated.
void ActivateWindow(AfxWindowHandle window) {
    if (window != nullptr && ::IsWindowVisible(window)) ::SetActiveWindow(window);
}

// Centres the window over its owner when the owner is visible; otherwise it centres over the work
// area of the monitor the window is on, or of the primary monitor if it is on none. That work area
// is handed to PlaceCentred as the bounds. If the monitor info can't be read, the window stays
// where it is.
void CenterWindow(AfxWindowHandle window) {
    HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner != nullptr && !::IsWindowVisible(owner)) owner = nullptr;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr) ::GetWindowRect(owner, &over);
    RECT self{};
    ::GetWindowRect(window, &self);
    const Rect placed = PlaceCentred(self.right - self.left, self.bottom - self.top, (over.left + over.right) / 2,
                                     (over.top + over.bottom) / 2,
                                     {area.left, area.top, area.right - area.left, area.bottom - area.top});
    ::SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each at the size Windows shows it at the window's DPI, drawn for that
// size, not another size shrunk.
void SetWindowIcon(AfxWindowHandle window, int iconId, bool big) {
    const auto [large, small] = IconsForDpi(iconId, WindowDpi(window));
    ::SetPropW(window, kIconProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(iconId)));
    // If the requested size did not load, the window keeps the icon it had.
    if (HICON icon = big ? large : small)
        ::SendMessageW(window, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// Rebuilds the system menu from the full list. GetSystemMenu with TRUE drops earlier additions,
// and then each item is appended again, so repeated calls give no duplicates. An empty text is
// passed as null.
void SetSystemMenu(AfxWindowHandle window, const std::vector<CMenu::Item>& items) {
    ::GetSystemMenu(window, TRUE);  // the window's own items only
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu == nullptr) return;
    for (const CMenu::Item& item : items)
        ::AppendMenuW(menu, item.nFlags, item.nID, item.text.empty() ? nullptr : WideFromUtf8(item.text).c_str());
}

// Windows finds controls by their ids; the names serve the Qt side's tests.
void SetObjectName(AfxWindowHandle, const std::string&) {}

// ---------------------------------------------------------------------------
// Boxes

int ShowMessageBox(const MessageBoxRequest& request) {
    // One flag picks both the icon and the beep, so the sound matches the box.
    const UINT icon = request.yesNo ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    // Without details the system box is used; it returns IDYES, IDNO or IDOK itself.
    if (request.details.empty())
        return ::MessageBoxW(request.owner, WideFromUtf8(request.text).c_str(), WideFromUtf8(request.title).c_str(),
                             (request.yesNo ? MB_YESNO : MB_OK) | icon);
    // The system's box grows with its text; this one keeps the details in
    // an area of a few lines that scrolls.
    const BoxTexts texts{WithCrLf(WideFromUtf8(request.text)), WithCrLf(WideFromUtf8(request.details)),
                         request.yesNo};
    // The text's height here is the icon's; FitBoxText gives it the height
    // its text takes once the box is made.
    constexpr int kTextWidth = 236;
    constexpr int textHeight = 20;
    // All sizes are in dialog units. detailsTop is 10 + 20 + 8 = 38, and buttonsTop is 38 + 12 +
    // 80 + 8 = 138. The box is therefore 138 + 14 + 7 = 159 units tall before FitBoxText changes
    // it.
    const int detailsTop = 10 + textHeight + 8;
    const int buttonsTop = detailsTop + 12 + 80 + 8;
    // The box is 290 units wide. The text and details start at 44 and are 236 wide, so they end at
    // 280, where the last button also ends (230 + 50).
    DialogTemplateBuilder builder(kBoxStyle, 0, 290, buttonsTop + 14 + 7, WideFromUtf8(request.title), 8,
                                  kDialogFont);
    builder.Add(WS_CHILD | WS_VISIBLE | SS_ICON, 0, 10, 10, 20, 20, kBoxIconId, kStaticClass, L"");
    builder.Add(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 44, 10, kTextWidth, textHeight, kBoxTextId,
                kStaticClass, L"");
    builder.Add(WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 44, detailsTop, kTextWidth, 9, kBoxDetailsLabelId, kStaticClass,
                L"&Details:");
    builder.Add(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                WS_EX_CLIENTEDGE, 44, detailsTop + 12, kTextWidth, 80, kBoxDetailsId, kEditClass, L"");
    if (request.yesNo) {
        // Yes is the default button; No sits where OK sits in the other kind of box.
        builder.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 176, buttonsTop, 50, 14, IDYES,
                    kButtonClass, L"&Yes");
        builder.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 230, buttonsTop, 50, 14, IDNO,
                    kButtonClass, L"&No");
    } else {
        builder.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 230, buttonsTop, 50, 14, IDOK,
                    kButtonClass, L"OK");
    }
    ::MessageBeep(icon);
    // The template and the texts live on this stack frame until the modal box returns.
    const INT_PTR answer = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), request.owner,
                                                     &BoxProcedure, reinterpret_cast<LPARAM>(&texts));
    // Any other answer, including -1 when the box could not be made, counts as No for a question
    // and as OK otherwise.
    if (request.yesNo) return answer == IDYES ? IDYES : IDNO;
    return IDOK;
}

// Shows the common Open or Save dialog and returns the chosen path in UTF-8. It returns nothing
// when the user cancels or the dialog fails.
std::optional<std::string> ChooseFile(const FileRequest& request) {
    // "Settings (*.toml)\0*.toml\0All files (*)\0*\0\0": "*" matches every
    // file there too.
    std::wstring filter;
    for (const FileFilter& entry : request.filters) {
        std::string patterns;
        // A filter's patterns are joined with semicolons: {"*.toml", "*.ini"} gives
        // "*.toml;*.ini".
        for (const std::string& pattern : entry.patterns) patterns += (patterns.empty() ? "" : ";") + pattern;
        filter += WideFromUtf8(entry.name) + L'\0' + WideFromUtf8(patterns) + L'\0';
    }
    // An empty string ends the list, so the list's last two characters are both NUL.
    filter += L'\0';
    const std::wstring extension = WideFromUtf8(request.defaultExtension);
    const std::wstring folder = WideFromUtf8(request.folder);
    std::wstring path = WideFromUtf8(request.fileName);
    // The buffer holds the initial name with room for the answer. It is at least 32768 characters,
    // enough for the longest path Windows allows, and always has a NUL after the given name.
    path.resize(std::max<std::size_t>(path.size() + 1, 32768), L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = request.owner;
    // With no filters the pointer is null, and the dialog shows no list of file types.
    dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // OFN_NOCHANGEDIR leaves the process's working folder as it was. Opening requires a file that
    // exists; saving asks before it overwrites.
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                   (request.open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    if (!(request.open ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog))) return std::nullopt;
    // The path is read up to its first NUL, not to the buffer's full size.
    return Utf8FromWide(path.c_str());
}

// Shows the text in a read-only box that scrolls, modal to the owner, and returns when the box is
// closed. The wide text stays alive in shown until the box returns, because HelpProcedure gets
// only its pointer.
void ShowHelp(AfxWindowHandle owner, const std::string& title, const std::string& text) {
    const std::wstring shown = WithCrLf(WideFromUtf8(text));
    // About 90 characters by 32 lines, and a Close button below.
    DialogTemplateBuilder builder(kBoxStyle, 0, 380, 286, WideFromUtf8(title), 8, kDialogFont);
    builder.Add(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                WS_EX_CLIENTEDGE, 7, 7, 366, 250, kHelpTextId, kEditClass, L"");
    // Close has the IDCANCEL id, so the button and Escape end the box the same way in
    // HelpProcedure.
    builder.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 323, 264, 50, 14, IDCANCEL, kButtonClass,
                L"Close");
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), owner, &HelpProcedure,
                              reinterpret_cast<LPARAM>(shown.c_str()));
}

}  // namespace afx
