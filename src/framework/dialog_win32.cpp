// Dialogs from the templates in resources/: the template in memory, the
// dialog procedure, keys, tips, the focus after a failed check, and the
// modal loop.

#include <algorithm>
#include <cmath>

#include "framework/framework_win32.h"

#include "framework/control_labels.h"

#include <windowsx.h>

namespace afx {
namespace rs = trovik::resources;
using rs::ControlKind;

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboBoxClass = 0x0085;

constexpr UINT_PTR kDigitsSubclass = 1;
constexpr UINT_PTR kListSubclass = 2;
constexpr UINT_PTR kDigitTipTimer = 1;
constexpr UINT kDigitTipMs = 3000;
// Posted on a change of DPI, to fit the texts again once the dialog
// manager has scaled the dialog to it.
constexpr UINT kRefitMessage = WM_APP + 20;

// Windows 10's calls for a window's own DPI, looked up at run time so that
// the program still starts on older systems, which have one DPI for all.
template <typename Function>
Function User32Function(const char* name) {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
                             : nullptr;
}

std::vector<DialogWindow*>& OpenDialogs() {
    static std::vector<DialogWindow*> dialogs;
    return dialogs;
}

bool IsClass(HWND hwnd, const wchar_t* name) {
    wchar_t className[32] = {};
    ::GetClassNameW(hwnd, className, static_cast<int>(std::size(className)));
    return ::lstrcmpiW(className, name) == 0;
}

}  // namespace

UINT WindowDpi(HWND window) {
    using ForWindow = UINT(WINAPI*)(HWND);
    using ForSystem = UINT(WINAPI*)();
    static const auto forWindow = User32Function<ForWindow>("GetDpiForWindow");
    static const auto forSystem = User32Function<ForSystem>("GetDpiForSystem");
    if (window != nullptr && forWindow != nullptr)
        if (const UINT dpi = forWindow(window); dpi != 0) return dpi;
    if (forSystem != nullptr) return forSystem();
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

int SystemMetricForDpi(int metric, UINT dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static const auto forDpi = User32Function<ForDpi>("GetSystemMetricsForDpi");
    return forDpi != nullptr ? forDpi(metric, dpi) : ::GetSystemMetrics(metric);
}

// ---------------------------------------------------------------------------
// DialogTemplateBuilder

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, DWORD exStyle, int cx, int cy, std::wstring_view title,
                                             int pointSize, std::wstring_view fontName) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended layout
    DWord(0);      // helpID
    DWord(exStyle);
    DWord(style | DS_SETFONT);
    Word(0);  // the number of items, counted as they are added
    for (int v : {0, 0, cx, cy}) Word(static_cast<WORD>(static_cast<short>(v)));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    Word(static_cast<WORD>(pointSize));
    Word(FW_NORMAL);
    Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, charset
    Text(fontName);
}

void DialogTemplateBuilder::DWord(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
}

void DialogTemplateBuilder::Text(std::wstring_view text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
}

void DialogTemplateBuilder::AlignToDWord() {
    if (m_words.size() % 2 != 0) Word(0);
}

void DialogTemplateBuilder::AddItemHeader(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id) {
    AlignToDWord();
    DWord(0);  // helpID
    DWord(exStyle);
    DWord(style);
    for (int v : {x, y, cx, cy}) Word(static_cast<WORD>(static_cast<short>(v)));
    DWord(static_cast<DWORD>(id));
    ++m_words[8];  // cDlgItems
}

void DialogTemplateBuilder::Add(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id, WORD classAtom,
                                std::wstring_view text) {
    AddItemHeader(style, exStyle, x, y, cx, cy, id);
    Word(0xFFFF);
    Word(classAtom);
    Text(text);
    Word(0);  // no creation data
}

void DialogTemplateBuilder::Add(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id,
                                std::wstring_view className, std::wstring_view text) {
    AddItemHeader(style, exStyle, x, y, cx, cy, id);
    Text(className);
    Text(text);
    Word(0);
}

ControlStyles StylesOf(const rs::DialogControl& control) {
    DWORD style = WS_CHILD;
    DWORD exStyle = 0;
    WORD classAtom = kStaticClass;
    if (control.style & rs::kVisible) style |= WS_VISIBLE;
    if (control.style & rs::kTabStop) style |= WS_TABSTOP;
    if (control.style & rs::kGroup) style |= WS_GROUP;
    switch (control.kind) {
        case ControlKind::Edit:
            classAtom = kEditClass;
            exStyle |= WS_EX_CLIENTEDGE;
            style |= ES_LEFT | ES_AUTOHSCROLL;
            if (control.style & rs::kDigitsOnly) style |= ES_NUMBER;
            if (control.style & rs::kUpperCase) style |= ES_UPPERCASE;
            break;
        case ControlKind::Static:
            style |= (control.style & rs::kCentered) ? SS_CENTER : SS_LEFT;
            if (control.style & rs::kNoPrefix) style |= SS_NOPREFIX;
            break;
        case ControlKind::GroupBox:
            classAtom = kButtonClass;
            style |= BS_GROUPBOX;
            break;
        case ControlKind::PushButton:
            classAtom = kButtonClass;
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::DefaultPushButton:
            classAtom = kButtonClass;
            style |= BS_DEFPUSHBUTTON;
            break;
        case ControlKind::AutoCheckBox:
            classAtom = kButtonClass;
            style |= BS_AUTOCHECKBOX;
            if (control.style & rs::kLeftText) style |= BS_LEFTTEXT;
            break;
        case ControlKind::AutoRadioButton:
            classAtom = kButtonClass;
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlKind::DropDownList:
            classAtom = kComboBoxClass;
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            if (control.style & rs::kSorted) style |= CBS_SORT;
            break;
    }
    return {style, exStyle, classAtom};
}

// ---------------------------------------------------------------------------
// DialogWindow

DialogWindow::DialogWindow(CDialog& owner, const rs::DialogTemplate& dialogTemplate)
    : m_owner(&owner), m_template(dialogTemplate) {
    // F1 is the Help command; the template's keys run their commands.
    std::vector<ACCEL> keys{{FVIRTKEY, VK_F1, static_cast<WORD>(ID_HELP)}};
    for (const rs::Accelerator& key : rs::FindAccelerators(dialogTemplate.id))
        keys.push_back({static_cast<BYTE>(FVIRTKEY | (key.control ? FCONTROL : 0)), static_cast<WORD>(key.key),
                        static_cast<WORD>(key.command)});
    m_accelerators = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

DialogWindow::~DialogWindow() {
    if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
    if (m_accelerators != nullptr) ::DestroyAcceleratorTable(m_accelerators);
    auto& dialogs = OpenDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    for (CWnd* object : m_attached) object->m_hWnd = nullptr;
}

bool DialogWindow::Create(HWND parent) {
    // The main window has its own taskbar button; a box over it has none.
    const bool mainWindow = AfxGetMainWnd() == m_owner;
    // The template's font, "MS Sans Serif" 8, is the dialog font of its
    // day; "MS Shell Dlg" with DS_SHELLFONT is today's dialog font at the
    // same size (Tahoma where the template's font would be a bitmap one).
    DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT,
                                  mainWindow ? WS_EX_APPWINDOW : 0, m_template.cx, m_template.cy,
                                  Wide(m_template.title), m_template.pointSize, kDialogFont);
    for (const rs::DialogControl& control : m_template.controls) {
        const ControlStyles styles = StylesOf(control);
        builder.Add(styles.style, styles.exStyle, control.x, control.y, control.cx, control.cy, control.id,
                    styles.classAtom, Wide(control.text));
    }
    OpenDialogs().push_back(this);
    const HWND created = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), parent, &Procedure,
                                                      reinterpret_cast<LPARAM>(this));
    return created != nullptr && m_hwnd != nullptr;
}

DialogWindow* DialogWindow::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    for (DialogWindow* dialog : OpenDialogs())
        if (dialog->m_hwnd == hwnd) return dialog;
    return nullptr;
}

DialogWindow* DialogOf(HWND control) {
    if (control == nullptr) return nullptr;
    if (DialogWindow* dialog = DialogWindow::FromHandle(control)) return dialog;
    return DialogWindow::FromHandle(::GetParent(control));
}

HWND DialogWindow::Control(int id) const {
    for (const auto& [controlId, hwnd] : m_controls)
        if (controlId == id) return hwnd;
    return nullptr;
}

std::vector<HWND> DialogWindow::RadioGroup(int firstId) const {
    std::vector<HWND> group;
    const auto& controls = m_template.controls;
    auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.id == firstId; });
    for (; it != controls.end(); ++it) {
        if (it->id != firstId && (it->style & rs::kGroup)) break;
        if (it->kind == ControlKind::AutoRadioButton) group.push_back(Control(it->id));
    }
    return group;
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogWindow* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogWindow*>(lParam);
        self->m_hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (self == nullptr || self->m_hwnd != hwnd) return FALSE;
    return self->OnMessage(message, wParam, lParam);
}

INT_PTR DialogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    auto answer = [this](LRESULT result) {
        ::SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    };
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return FALSE;  // the focus is set
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_SYSCOMMAND: {
            // The items the program appended go to it; the rest stay the system's.
            const CMenu* systemMenu = m_owner != nullptr ? m_owner->GetSystemMenu(FALSE) : nullptr;
            if (systemMenu == nullptr) return FALSE;
            for (const CMenu::Item& item : systemMenu->Items())
                if (!(item.nFlags & MF_SEPARATOR) && item.nID == (wParam & 0xFFF0u)) {
                    m_owner->SendSysCommand(static_cast<UINT>(wParam), lParam);
                    return answer(0);
                }
            return FALSE;
        }
        case WM_CONTEXTMENU: {
            // A right click on the dialog's background, Shift+F10 or the
            // menu key: the window's menu, as on the title bar's icon.
            if (m_owner == nullptr || m_owner->GetSystemMenu(FALSE) == nullptr) return FALSE;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (lParam == -1) {  // from the keyboard: beside the control with the focus
                RECT box{};
                const HWND focus = ::GetFocus();
                ::GetWindowRect(focus != nullptr && ::IsChild(m_hwnd, focus) ? focus : m_hwnd, &box);
                at = {box.left, box.bottom};
            }
            const HMENU menu = ::GetSystemMenu(m_hwnd, FALSE);
            const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y,
                                                                   0, m_hwnd, nullptr));
            if (chosen != 0) ::SendMessageW(m_hwnd, WM_SYSCOMMAND, chosen, 0);
            return TRUE;
        }
        case WM_CLOSE:
            // The close box, Alt+F4, the system menu's Close, or another
            // program asking: the dialog's Cancel.
            if (m_owner != nullptr) m_owner->OnCommand(IDCANCEL);
            return TRUE;
        case WM_HELP:
            // F1 is the accelerator's, which shows the help. Windows sends
            // this for the same key besides, and for F1 in a box over the
            // window: taken here, it shows nothing a second time.
            return TRUE;
        case WM_DPICHANGED:
            // The dialog manager scales the dialog and its font; the texts
            // are fitted again after it, and the icons drawn for the DPI.
            ::PostMessageW(m_hwnd, kRefitMessage, 0, 0);
            return FALSE;
        case kRefitMessage: {
            FitTextToControls(true);
            const HICON icon = reinterpret_cast<HICON>(::SendMessageW(m_hwnd, WM_GETICON, ICON_BIG, 0));
            const auto [large, small] = IconsForWindow(icon, m_hwnd);
            if (large != nullptr) ::SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
            if (small != nullptr) ::SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
            return TRUE;
        }
        case WM_QUERYENDSESSION:
        case WM_ENDSESSION:
            return answer(OnSessionEnd(message, wParam));
        case WM_TIMER:
            if (wParam == kDigitTipTimer) {
                ::KillTimer(m_hwnd, kDigitTipTimer);
                if (m_digitTip != nullptr) ::SendMessageW(m_digitTip, TTM_TRACKACTIVATE, FALSE, 0);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            for (const auto& [id, control] : m_controls) ClearAccessibleName(control);
            if (m_tips != nullptr) ::DestroyWindow(m_tips);
            if (m_digitTip != nullptr) ::DestroyWindow(m_digitTip);
            m_tips = m_digitTip = nullptr;
            return FALSE;
        case WM_NCDESTROY:
            m_hwnd = nullptr;
            if (m_owner != nullptr) m_owner->WindowDestroyed();
            return FALSE;
        default:
            return FALSE;
    }
}

void DialogWindow::OnInitDialog() {
    m_owner->m_hWnd = m_hwnd;
    for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        m_controls.emplace_back(static_cast<int>(::GetWindowLongPtrW(child, GWLP_ID)), child);
    FitTextToControls(false);
    NameControlsByLabels();
    MakeTips();
    for (std::size_t i = 0; i < m_controls.size() && i < m_template.controls.size(); ++i)
        if (m_template.controls[i].style & rs::kDigitsOnly)
            ::SetWindowSubclass(m_controls[i].second, &DigitsOnlyEdit, kDigitsSubclass, reinterpret_cast<DWORD_PTR>(this));
    if (m_owner->InitDialogWindow()) FocusFirstTabStop();
}

// Each edit box and list is announced by its label's text.
void DialogWindow::NameControlsByLabels() {
    RECT unit{0, 0, 4, 8};
    ::MapDialogRect(m_hwnd, &unit);
    const int pixelsPer8Units = std::max(1, static_cast<int>(unit.bottom));
    auto closedListHeight = [&](std::size_t i) {
        RECT box{};
        ::GetWindowRect(m_controls[i].second, &box);
        return static_cast<int>((box.bottom - box.top) * 8 + pixelsPer8Units - 1) / pixelsPer8Units;
    };
    if (m_controls.size() != m_template.controls.size()) return;
    for (const ControlLabel& pair : FindControlLabels(m_template, closedListHeight))
        SetAccessibleName(m_controls[pair.control].second,
                          Wide(TextWithoutAccessKey(m_template.controls[pair.label].text)));
}

// Fonts other than the one a template was drawn for set text wider or
// narrower; under Wine the stand-in fonts are wider. The unit of x grows
// until every text of the template fits its control, as drawn: the labels
// wrapped as they wrap, the check boxes and radio buttons beside their box.
// Laid out from the template each time, so that fitting again at another
// DPI starts afresh.
void DialogWindow::FitTextToControls(bool again) {
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
    const HDC dc = ::GetDC(m_hwnd);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    const int box = SystemMetricForDpi(SM_CXMENUCHECK, WindowDpi(m_hwnd)) + 6;
    double factor = 1.0;
    for (const rs::DialogControl& control : m_template.controls) {
        if (control.text.empty() || control.kind == ControlKind::GroupBox) continue;
        RECT area{0, 0, control.cx, control.cy};
        ::MapDialogRect(m_hwnd, &area);
        // A static text without the no-prefix style takes '&' as a mnemonic mark.
        const std::wstring text =
            Wide((control.style & rs::kNoPrefix) != 0 ? std::string(control.text) : TextWithoutAccessKey(control.text));
        auto fits = [&](double f) {
            const int width = static_cast<int>(std::floor(area.right * f));
            if (control.kind == ControlKind::Static) {
                RECT needed{0, 0, width, 0};
                ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                return needed.right <= width && needed.bottom <= area.bottom;
            }
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            const bool besideBox = control.kind == ControlKind::AutoCheckBox ||
                                   control.kind == ControlKind::AutoRadioButton;
            return size.cx + (besideBox ? box : 8) <= width;
        };
        while (!fits(factor) && factor < 2.0) factor += 0.02;
    }
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hwnd, dc);
    if (factor <= 1.0 && !again) return;
    if (m_controls.size() != m_template.controls.size()) return;

    // Position and size in pixels as the dialog manager maps them, each on
    // its own; widths and x positions then grow by the factor.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const rs::DialogControl& control = m_template.controls[i];
        RECT mapped{control.x, control.y, control.cx, control.cy};
        ::MapDialogRect(m_hwnd, &mapped);
        const int x = static_cast<int>(std::lround(mapped.left * factor));
        const int width = static_cast<int>(std::lround((mapped.left + mapped.right) * factor)) - x;
        // A drop-down list's height is its dropped-down height, as in the template.
        ::SetWindowPos(m_controls[i].second, nullptr, x, mapped.top, width, mapped.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT client{0, 0, m_template.cx, m_template.cy};
    ::MapDialogRect(m_hwnd, &client);
    client.right = static_cast<int>(std::lround(client.right * factor));
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE));
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    if (adjustForDpi == nullptr || !adjustForDpi(&client, style, FALSE, exStyle, WindowDpi(m_hwnd)))
        ::AdjustWindowRectEx(&client, style, FALSE, exStyle);
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogWindow::MakeTips() {
    m_tips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    if (m_tips != nullptr) ::SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, 480);
}

bool DialogWindow::FillLists(std::span<const rs::DialogInitEntry> entries) {
    for (const rs::DialogInitEntry& entry : entries) {
        const HWND list = Control(entry.controlId);
        if (list == nullptr || !IsClass(list, WC_COMBOBOXW)) return false;
        // A sorted list finds the entry's place itself.
        const std::wstring text = Wide(entry.text);
        const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at < 0) return false;
        ListInserted(list, static_cast<int>(at), {});
    }
    return true;
}

void DialogWindow::FocusControl(HWND control, bool selectAll) {
    // As the dialog manager moves the focus: the default button follows.
    ::SendMessageW(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (selectAll && IsClass(control, WC_EDITW)) ::SendMessageW(control, EM_SETSEL, 0, -1);
}

void DialogWindow::FocusFirstTabStop() {
    for (std::size_t i = 0; i < m_controls.size() && i < m_template.controls.size(); ++i) {
        const HWND control = m_controls[i].second;
        const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
        if (!(style & WS_TABSTOP) || !(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        FocusControl(control, true);
        return;
    }
}

void DialogWindow::FocusFailedControl(HWND control, bool selectAll) {
    if (selectAll && IsClass(control, WC_EDITW)) ::SendMessageW(control, EM_SETSEL, 0, -1);
    if (::IsWindowVisible(control)) {
        m_pendingFocus = nullptr;
        FocusControl(control, selectAll);
    } else {
        // A hidden control cannot hold the focus; it takes it as soon as it
        // is shown. Until then the focus stays where it was.
        m_pendingFocus = control;
    }
}

void DialogWindow::ControlShown(HWND control) {
    if (control == nullptr || control != m_pendingFocus) return;
    m_pendingFocus = nullptr;
    FocusControl(control, true);
}

void DialogWindow::Attach(CWnd& object, HWND control) {
    object.m_hWnd = control;
    if (std::find(m_attached.begin(), m_attached.end(), &object) == m_attached.end()) m_attached.push_back(&object);
}

void DialogWindow::Forget(const CWnd& object) {
    m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), &object), m_attached.end());
}

CWnd* DialogWindow::AttachedTo(HWND control) const {
    for (CWnd* object : m_attached)
        if (object->m_hWnd == control) return object;
    return nullptr;
}

void DialogWindow::OnCommand(UINT id, UINT code, HWND control) {
    if (m_owner == nullptr) return;
    if (control == nullptr) {
        // A key of the accelerator table (1) or a menu item (0). A key whose
        // command is a system-menu item runs as that item would.
        if (code == 1) {
            if (const CMenu* systemMenu = m_owner->GetSystemMenu(FALSE))
                for (const CMenu::Item& item : systemMenu->Items())
                    if (!(item.nFlags & MF_SEPARATOR) && item.nID == id) {
                        m_owner->SendSysCommand(id);
                        return;
                    }
        }
        m_owner->OnCommand(id, BN_CLICKED);
        return;
    }
    const bool isList = IsClass(control, WC_COMBOBOXW);
    // A focus the user moves into a box or list drops the wait for a hidden
    // control to be shown; clicks on buttons keep it, so that clicking a
    // radio button that shows the control hands it the focus.
    if ((code == EN_SETFOCUS && IsClass(control, WC_EDITW)) || (code == CBN_SETFOCUS && isList))
        m_pendingFocus = nullptr;
    if (isList && code == CBN_SELCHANGE) UpdateListTool(control);
    if (isList && code == CBN_DROPDOWN) {
        m_owner->OnCommand(id, CBN_DROPDOWN);
        WatchDroppedList(control);
        return;
    }
    if (isList || IsClass(control, WC_EDITW)) return;  // no other notification of theirs is a command
    m_owner->OnCommand(id, code);
}

bool DialogWindow::PreTranslate(MSG& msg) {
    if (m_hwnd == nullptr || (msg.hwnd != m_hwnd && !::IsChild(m_hwnd, msg.hwnd))) return false;
    if (m_accelerators != nullptr && ::TranslateAcceleratorW(m_hwnd, m_accelerators, &msg)) return true;
    return ::IsDialogMessageW(m_hwnd, &msg) != FALSE;
}

void DialogWindow::RunModalLoop() {
    m_modal = true;
    while (m_owner != nullptr && !m_owner->m_bEnded && m_hwnd != nullptr) {
        if (!PumpMessage()) {
            m_owner->m_bEnded = true;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Tips: one per list entry, and one for a key a digits-only box refuses.

void DialogWindow::ListInserted(HWND list, int index, const std::wstring& tip) {
    std::vector<std::wstring>& tips = m_listTips[list];
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), tips.size());
    tips.insert(tips.begin() + static_cast<std::ptrdiff_t>(at), tip);
}

void DialogWindow::ListDeleted(HWND list, int index) {
    std::vector<std::wstring>& tips = m_listTips[list];
    if (index >= 0 && static_cast<std::size_t>(index) < tips.size()) tips.erase(tips.begin() + index);
    UpdateListTool(list);
}

void DialogWindow::SetListTip(HWND list, int index, const std::wstring& tip) {
    // index -1: only the selection changed.
    if (index >= 0) {
        std::vector<std::wstring>& tips = m_listTips[list];
        if (static_cast<std::size_t>(index) >= tips.size()) tips.resize(static_cast<std::size_t>(index) + 1);
        tips[static_cast<std::size_t>(index)] = tip;
    }
    UpdateListTool(list);
}

std::wstring DialogWindow::ListTip(HWND list) const {
    const auto it = m_listTips.find(list);
    const LRESULT selected = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (it == m_listTips.end() || selected < 0 || static_cast<std::size_t>(selected) >= it->second.size()) return {};
    return it->second[static_cast<std::size_t>(selected)];
}

void DialogWindow::UpdateListTool(HWND list) {
    if (m_tips == nullptr) return;
    std::wstring tip = ListTip(list);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = tip.data();
    if (!::SendMessageW(m_tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
        tool.lpszText = tip.data();
        ::SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        tool.lpszText = tip.data();
        ::SendMessageW(m_tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// The dropped-down part of a list is a window of its own: its tip follows
// the entry under the mouse.
void DialogWindow::WatchDroppedList(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (m_tips == nullptr || !::GetComboBoxInfo(combo, &info) || info.hwndList == nullptr) return;
    if (m_droppedLists[combo] == info.hwndList) return;
    m_droppedLists[combo] = info.hwndList;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(info.hwndList);
    tool.lpszText = const_cast<wchar_t*>(L"");
    ::SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SetWindowSubclass(info.hwndList, &DroppedList, kListSubclass, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK DialogWindow::DroppedList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data) {
    auto* self = reinterpret_cast<DialogWindow*>(data);
    if (message == WM_MOUSEMOVE && self->m_tips != nullptr) {
        const LRESULT hit = ::SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        const int item = HIWORD(hit) == 0 ? LOWORD(hit) : -1;
        for (const auto& [combo, list] : self->m_droppedLists) {
            if (list != hwnd) continue;
            const std::vector<std::wstring>& tips = self->m_listTips[combo];
            std::wstring tip = item >= 0 && static_cast<std::size_t>(item) < tips.size()
                                   ? tips[static_cast<std::size_t>(item)]
                                   : std::wstring();
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = self->m_hwnd;
            tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
            std::wstring shown(1024, L'\0');
            tool.lpszText = shown.data();
            ::SendMessageW(self->m_tips, TTM_GETTEXTW, shown.size(), reinterpret_cast<LPARAM>(&tool));
            if (std::wstring_view(shown.c_str()) != tip) {
                tool.lpszText = tip.data();
                ::SendMessageW(self->m_tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
            }
        }
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, &DroppedList, kListSubclass);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// An edit box that takes only digits from the keyboard says so, as the
// program's other window does, instead of refusing in silence. Pasted text
// is not filtered: the checks of the data exchange answer it.
LRESULT CALLBACK DialogWindow::DigitsOnlyEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data) {
    if (message == WM_CHAR && wParam >= 0x20 && wParam != 0x7F && (wParam < L'0' || wParam > L'9') &&
        (::GetKeyState(VK_CONTROL) & 0x8000) == 0) {
        reinterpret_cast<DialogWindow*>(data)->ShowDigitsOnlyTip(hwnd);
        ::MessageBeep(MB_OK);
        return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &DigitsOnlyEdit, kDigitsSubclass);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

void DialogWindow::ShowDigitsOnlyTip(HWND edit) {
    static wchar_t text[] = L"Only digits can be typed here.";
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = m_hwnd;
    tool.uId = 1;
    tool.lpszText = text;
    if (m_digitTip == nullptr) {
        m_digitTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
        if (m_digitTip == nullptr) return;
        ::SendMessageW(m_digitTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    RECT r{};
    ::GetWindowRect(edit, &r);
    ::SendMessageW(m_digitTip, TTM_TRACKPOSITION, 0, MAKELPARAM(r.left, r.bottom));
    ::SendMessageW(m_digitTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ::SetTimer(m_hwnd, kDigitTipTimer, kDigitTipMs, nullptr);
}

// ---------------------------------------------------------------------------
// The message pump and placement

bool PumpMessage() {
    MSG msg{};
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    if (got == -1) return false;
    const HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (DialogWindow* dialog = DialogWindow::FromHandle(root)) {
        if (dialog->PreTranslate(msg)) return true;
    } else if (root != nullptr && IsClass(root, L"#32770") && ::IsDialogMessageW(root, &msg)) {
        return true;  // the framework's other boxes (progress, help) take the dialog keys too
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    return true;
}

HWND OwnerForModalBox() {
    const HWND active = ::GetActiveWindow();
    if (active != nullptr && ::IsWindowEnabled(active)) return active;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : active;
}

void CenterOverOwner(HWND window) {
    HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner != nullptr && !::IsWindowVisible(owner)) owner = nullptr;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY),
                           &monitor))
        return;
    const RECT area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr) ::GetWindowRect(owner, &over);
    RECT self{};
    ::GetWindowRect(window, &self);
    const LONG width = self.right - self.left;
    const LONG height = self.bottom - self.top;
    LONG x = (over.left + over.right) / 2 - width / 2;
    LONG y = (over.top + over.bottom) / 2 - height / 2;
    x = std::clamp(x, area.left, std::max(area.left, area.right - width));
    y = std::clamp(y, area.top, std::max(area.top, area.bottom - height));
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace afx
