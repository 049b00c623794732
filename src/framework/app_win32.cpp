// The application object, the program's entry, message boxes, file
// dialogs, strings, icons and the built-in help, on Win32.

#include <cstdio>
#include <filesystem>

#include "framework/dialog_backend.h"

namespace {

bool sessionEnding = false;
// Windows has asked whether the session may end and not yet said whether
// it does.
bool sessionQueried = false;

// A box shown between that question and its answer would be shown to
// nobody if the session ends: it waits for the answer (Windows gives it
// soon, whatever the other programs say).
void AwaitSessionAnswer() {
    if (!sessionQueried) return;
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 200, nullptr);  // wakes the loop to look at the clock
    const ULONGLONG until = ::GetTickCount64() + 30000;
    while (sessionQueried && ::GetTickCount64() < until && afx::PumpMessage()) {
    }
    ::KillTimer(nullptr, tick);
}

// The icons loaded, by resource and DPI, each with its small image. They
// stay for the program's life.
std::map<std::pair<UINT, UINT>, std::pair<HICON, HICON>>& LoadedIcons() {
    static std::map<std::pair<UINT, UINT>, std::pair<HICON, HICON>> icons;
    return icons;
}

// Icon `id` at the sizes Windows shows a window's icons at that DPI: large
// (Alt+Tab) and small (the title bar). Not shared: a shared icon is one
// size for every request.
std::pair<HICON, HICON> LoadIconsForDpi(UINT id, UINT dpi) {
    auto& loaded = LoadedIcons();
    if (auto it = loaded.find({id, dpi}); it != loaded.end()) return it->second;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON,
                                               afx::SystemMetricForDpi(metricX, dpi),
                                               afx::SystemMetricForDpi(metricY, dpi), 0));
    };
    const std::pair<HICON, HICON> icons{load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON)};
    if (icons.first == nullptr) return {};
    loaded[{id, dpi}] = icons;
    return icons;
}

constexpr int kHelpTextId = 100;

// Texts of edit boxes end their lines with CR LF.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

INT_PTR CALLBACK HelpProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetDlgItemTextW(hwnd, kHelpTextId, reinterpret_cast<const wchar_t*>(lParam));
            afx::CenterOverOwner(hwnd);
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

}  // namespace

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return LoadIconsForDpi(nIDResource, afx::WindowDpi(nullptr)).first;
}

namespace afx {

std::pair<HICON, HICON> IconsForWindow(HICON icon, HWND window) {
    for (const auto& [key, icons] : LoadedIcons())
        if (icons.first == icon || icons.second == icon) return LoadIconsForDpi(key.first, WindowDpi(window));
    return {};
}

}  // namespace afx

std::string CWinApp::HelpText() const { return {}; }

void CWinApp::OnHelp() {
    std::string text = HelpText();
    if (text.empty()) text = "There is no help for " + AfxGetAppName() + ".";
    const std::wstring shown = WithCrLf(afx::Wide(text));
    // About 90 characters by 32 lines, and a Close button below.
    afx::DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0, 380, 286,
                                       afx::Wide(AfxGetAppName() + " Help"), 8, afx::kDialogFont);
    builder.Add(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                WS_EX_CLIENTEDGE, 7, 7, 366, 250, kHelpTextId, 0x0081, L"");
    builder.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 323, 264, 50, 14, IDCANCEL, 0x0080,
                L"Close");
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), afx::OwnerForModalBox(), &HelpProcedure,
                              reinterpret_cast<LPARAM>(shown.c_str()));
}

std::string AfxGetAppName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return afx::Utf8(std::filesystem::path(path).stem().wstring());
}

std::string AfxLoadString(UINT nID) {
    return std::string(trovik::resources::LoadResourceString(static_cast<int>(nID)));
}

int AfxMessageBox(const std::string& text, UINT, UINT) {
    if (const AfxMessageBoxHook& hook = afx::MessageBoxHook()) return hook(text, MB_OK | MB_ICONEXCLAMATION);
    AwaitSessionAnswer();
    if (afx::SessionEnding()) {
        // Nobody is left to press OK.
        std::fprintf(stderr, "%s: %s\n", AfxGetAppName().c_str(), text.c_str());
        return IDOK;
    }
    // The program gives no icon of its own to any box; every box gets the
    // exclamation mark.
    ::MessageBoxW(afx::OwnerForModalBox(), afx::Wide(text).c_str(), afx::Wide(AfxGetAppName()).c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return IDOK;
}

namespace {

// "Settings (*.toml)|*.toml|All files (*)|*||" as the common dialogs have
// it: the same pairs, ended by NULs. "*" matches every file there too.
std::wstring NativeFilter(const std::string& filter) {
    std::wstring out = afx::Wide(filter);
    for (wchar_t& c : out)
        if (c == L'|') c = L'\0';
    out += L'\0';
    return out;
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
    std::optional<std::string> chosen;
    if (const CFileDialog::Hook& hook = afx::FileDialogHook()) {
        chosen = hook(m_bOpen, m_fileName);
    } else if (!afx::SessionEnding()) {
        const std::wstring filter = NativeFilter(m_filter);
        const std::wstring extension = afx::Wide(m_defaultExtension);
        std::error_code error;
        const std::wstring folder = std::filesystem::current_path(error).wstring();
        std::wstring path = afx::Wide(m_fileName);
        path.resize(std::max<std::size_t>(path.size() + 1, 32768), L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = m_pParent != nullptr && m_pParent->m_hWnd != nullptr ? m_pParent->m_hWnd
                                                                                : afx::OwnerForModalBox();
        dialog.lpstrFilter = m_filter.empty() ? nullptr : filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = path.data();
        dialog.nMaxFile = static_cast<DWORD>(path.size());
        // It starts in the folder the program was started in.
        dialog.lpstrInitialDir = error ? nullptr : folder.c_str();
        dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                       (m_bOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
        const BOOL ok = m_bOpen ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
        if (ok) chosen = afx::Utf8(path.c_str());
    }
    if (!chosen) return IDCANCEL;
    m_path = *chosen;
    // A name typed without its extension gets the default one.
    if (!m_bOpen && !m_defaultExtension.empty() && !std::filesystem::path(afx::Wide(m_path)).has_extension())
        m_path += "." + m_defaultExtension;
    return IDOK;
}

int AfxWinMain(int, char*[]) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    int code = 0;
    if (app->InitInstance() && app->m_pMainWnd != nullptr) {
        while (afx::PumpMessage()) {
        }
        MSG quit{};
        if (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) code = static_cast<int>(quit.wParam);
    }
    const int exitCode = app->ExitInstance();
    return exitCode != 0 ? exitCode : code;
}

namespace afx {

bool SessionEnding() { return sessionEnding; }

LRESULT OnSessionEnd(UINT message, WPARAM wParam) {
    // Asked first: a run on the chip is stopped at once, so that the chip
    // leaves program mode before the session goes; ending is allowed.
    if (message == WM_QUERYENDSESSION) {
        sessionQueried = true;
        AfxStopRunningWork();
        return TRUE;
    }
    sessionQueried = false;
    if (wParam == FALSE) return 0;  // the session goes on after all
    // The process ends when this returns: the work must have ended first.
    sessionEnding = true;
    AfxStopRunningWork();
    WaitForRunningWork();
    return 0;
}

}  // namespace afx
