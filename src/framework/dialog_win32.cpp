// The Win32 backend's dialogs: the template in memory, the dialog
// procedure, text fitted to the controls, tips, and the primitives that
// read and set the controls.

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/framework_win32.h"

#include <windowsx.h>

#include "framework/control_labels.h"
#include "framework/toolkit.h"

namespace afx {
namespace rs = trovik::resources;
using rs::ControlKind;

namespace {

constexpr UINT_PTR kDigitsSubclass = 1;
constexpr UINT_PTR kListSubclass = 2;
constexpr UINT_PTR kDigitTipTimer = 1;
constexpr UINT kDigitTipMs = 3000;
// Posted on a change of DPI, to fit the texts again once the dialog
// manager has scaled the dialog to it.
constexpr UINT kRefitMessage = WM_APP + 20;

// What the backend keeps of a dialog window beside the model.
struct Win32Dialog {
    explicit Win32Dialog(DialogModel& owner) : model(&owner) {}
    DialogModel* model;
    HWND hwnd = nullptr;
    HACCEL accelerators = nullptr;
    HWND tips = nullptr;      // one tool for each list: its selected entry's tip
    HWND digitTip = nullptr;  // for a key a digits-only box refuses
    std::map<HWND, HWND> droppedLists;  // the dropped-down part of each list
};

Win32Dialog* StateOf(HWND dialog) {
    return DialogModel::OfWindow(dialog) != nullptr
               ? reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrW(dialog, DWLP_USER))
               : nullptr;
}

// The window class and styles each kind of control gets, and what the
// template's style bits add to them.
struct KindStyles {
    ControlKind kind;
    WORD classAtom;
    DWORD style;
    DWORD exStyle;
};
constexpr KindStyles kKindStyles[] = {
    {ControlKind::Edit, kEditClass, ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {ControlKind::Static, kStaticClass, 0, 0},
    {ControlKind::GroupBox, kButtonClass, BS_GROUPBOX, 0},
    {ControlKind::PushButton, kButtonClass, BS_PUSHBUTTON, 0},
    {ControlKind::DefaultPushButton, kButtonClass, BS_DEFPUSHBUTTON, 0},
    {ControlKind::AutoCheckBox, kButtonClass, BS_AUTOCHECKBOX, 0},
    {ControlKind::AutoRadioButton, kButtonClass, BS_AUTORADIOBUTTON, 0},
    {ControlKind::DropDownList, kComboBoxClass, CBS_DROPDOWNLIST | WS_VSCROLL, 0},
};
constexpr struct {
    std::uint32_t bit;
    DWORD style;
} kStyleBits[] = {
    {rs::kVisible, WS_VISIBLE},     {rs::kTabStop, WS_TABSTOP},       {rs::kGroup, WS_GROUP},
    {rs::kDigitsOnly, ES_NUMBER},   {rs::kUpperCase, ES_UPPERCASE},   {rs::kCentered, SS_CENTER},
    {rs::kNoPrefix, SS_NOPREFIX},   {rs::kLeftText, BS_LEFTTEXT},     {rs::kSorted, CBS_SORT},
};

KindStyles StylesOf(const rs::DialogControl& control) {
    KindStyles styles = *std::find_if(std::begin(kKindStyles), std::end(kKindStyles),
                                      [&](const KindStyles& k) { return k.kind == control.kind; });
    styles.style |= WS_CHILD;
    for (const auto& [bit, style] : kStyleBits)
        if (control.style & bit) styles.style |= style;
    return styles;
}

// Windows 10's calls for a window's own DPI, looked up at run time so that
// the program still starts on older systems, which have one DPI for all.
template <typename Function>
Function User32Function(const char* name) {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
                             : nullptr;
}

// Fonts other than the one a template was drawn for set text wider or
// narrower; under Wine the stand-in fonts are wider. The unit of x grows
// until every text of the template fits its control, as drawn: the labels
// wrapped as they wrap, the check boxes and radio buttons beside their box.
// Laid out from the template each time, so that fitting again at another
// DPI starts afresh.
void FitTextToControls(const Win32Dialog& dialog, bool again) {
    const HWND hwnd = dialog.hwnd;
    const std::vector<Control>& controls = dialog.model->Controls();
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    const HDC dc = ::GetDC(hwnd);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    const int box = SystemMetricForDpi(SM_CXMENUCHECK, WindowDpi(hwnd)) + 6;
    double factor = 1.0;
    for (const Control& control : controls) {
        const rs::DialogControl& source = *control.source;
        if (source.text.empty() || source.kind == ControlKind::GroupBox) continue;
        RECT area{0, 0, source.cx, source.cy};
        ::MapDialogRect(hwnd, &area);
        // A text without the no-prefix style takes '&' as a mnemonic mark.
        const std::wstring text = WideFromUtf8(LabelText(source));
        auto fits = [&](double f) {
            const int width = static_cast<int>(std::floor(area.right * f));
            if (source.kind == ControlKind::Static) {
                RECT needed{0, 0, width, 0};
                ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                return needed.right <= width && needed.bottom <= area.bottom;
            }
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            const bool besideBox =
                source.kind == ControlKind::AutoCheckBox || source.kind == ControlKind::AutoRadioButton;
            return size.cx + (besideBox ? box : 8) <= width;
        };
        while (!fits(factor) && factor < 2.0) factor += 0.02;
    }
    ::SelectObject(dc, previous);
    ::ReleaseDC(hwnd, dc);
    if (factor <= 1.0 && !again) return;

    // Position and size in pixels as the dialog manager maps them, each on
    // its own; widths and x positions then grow by the factor.
    for (const Control& control : controls) {
        const rs::DialogControl& source = *control.source;
        RECT mapped{source.x, source.y, source.cx, source.cy};
        ::MapDialogRect(hwnd, &mapped);
        const int x = static_cast<int>(std::lround(mapped.left * factor));
        const int width = static_cast<int>(std::lround((mapped.left + mapped.right) * factor)) - x;
        // A drop-down list's height is its dropped-down height, as in the template.
        ::SetWindowPos(control.handle, nullptr, x, mapped.top, width, mapped.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const rs::DialogTemplate& dialogTemplate = dialog.model->Template();
    RECT client{0, 0, dialogTemplate.cx, dialogTemplate.cy};
    ::MapDialogRect(hwnd, &client);
    client.right = static_cast<int>(std::lround(client.right * factor));
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    if (adjustForDpi == nullptr || !adjustForDpi(&client, style, FALSE, exStyle, WindowDpi(hwnd)))
        ::AdjustWindowRectEx(&client, style, FALSE, exStyle);
    ::SetWindowPos(hwnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Tips: one for each list, showing its selected entry's, one that follows
// the entry under the mouse in a dropped-down list, and one for a key a
// digits-only box refuses.

HWND MakeTipWindow(HWND owner, DWORD style) {
    return ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleW(nullptr),
                             nullptr);
}

// The tip of tool `tool` (a list, or the dropped-down part of one).
void SetToolTip(const Win32Dialog& dialog, HWND tool, const std::wstring& tip) {
    if (dialog.tips == nullptr) return;
    std::wstring text = tip;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog.hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    const bool known = ::SendMessageW(dialog.tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
    info.lpszText = text.data();
    ::SendMessageW(dialog.tips, known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT CALLBACK DroppedList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* dialog = reinterpret_cast<Win32Dialog*>(data);
    if (message == WM_MOUSEMOVE) {
        const LRESULT hit = ::SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        const int item = HIWORD(hit) == 0 ? LOWORD(hit) : -1;
        for (const auto& [combo, list] : dialog->droppedLists) {
            Control* control = nullptr;
            if (list != hwnd || DialogModel::OfControl(combo, &control) == nullptr) continue;
            const bool known = item >= 0 && static_cast<std::size_t>(item) < control->tips.size();
            SetToolTip(*dialog, hwnd, known ? WideFromUtf8(control->tips[static_cast<std::size_t>(item)]) : L"");
        }
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, &DroppedList, kListSubclass);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// The dropped-down part of a list is a window of its own: its tip follows
// the entry under the mouse.
void WatchDroppedList(Win32Dialog& dialog, HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (dialog.tips == nullptr || !::GetComboBoxInfo(combo, &info) || info.hwndList == nullptr) return;
    if (dialog.droppedLists[combo] == info.hwndList) return;
    dialog.droppedLists[combo] = info.hwndList;
    SetToolTip(dialog, info.hwndList, L"");
    ::SetWindowSubclass(info.hwndList, &DroppedList, kListSubclass, reinterpret_cast<DWORD_PTR>(&dialog));
}

void ShowDigitsOnlyTip(Win32Dialog& dialog, HWND edit) {
    std::wstring text = WideFromUtf8(kDigitsOnlyTip);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = dialog.hwnd;
    tool.uId = 1;
    tool.lpszText = text.data();
    if (dialog.digitTip == nullptr) {
        dialog.digitTip = MakeTipWindow(dialog.hwnd, 0);
        if (dialog.digitTip == nullptr) return;
        ::SendMessageW(dialog.digitTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    RECT r{};
    ::GetWindowRect(edit, &r);
    ::SendMessageW(dialog.digitTip, TTM_TRACKPOSITION, 0, MAKELPARAM(r.left, r.bottom));
    ::SendMessageW(dialog.digitTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ::SetTimer(dialog.hwnd, kDigitTipTimer, kDigitTipMs, nullptr);
}

LRESULT CALLBACK DigitsOnlyEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_CHAR &&
        RefusedByDigitsOnlyBox(static_cast<char32_t>(wParam), (::GetKeyState(VK_CONTROL) & 0x8000) != 0)) {
        ShowDigitsOnlyTip(*reinterpret_cast<Win32Dialog*>(data), hwnd);
        ::MessageBeep(MB_OK);
        return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &DigitsOnlyEdit, kDigitsSubclass);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The dialog procedure

void OnInitDialog(Win32Dialog& dialog) {
    dialog.model->SetWindow(dialog.hwnd);
    std::vector<Control>& controls = dialog.model->Controls();
    std::size_t i = 0;
    for (HWND child = ::GetWindow(dialog.hwnd, GW_CHILD); child != nullptr && i < controls.size();
         child = ::GetWindow(child, GW_HWNDNEXT))
        controls[i++].handle = child;
    FitTextToControls(dialog, false);
    dialog.tips = MakeTipWindow(dialog.hwnd, TTS_ALWAYSTIP);
    if (dialog.tips != nullptr) ::SendMessageW(dialog.tips, TTM_SETMAXTIPWIDTH, 0, 480);
    for (const Control& control : controls)
        if (control.Has(rs::kDigitsOnly))
            ::SetWindowSubclass(control.handle, &DigitsOnlyEdit, kDigitsSubclass, reinterpret_cast<DWORD_PTR>(&dialog));
}

void OnCommand(Win32Dialog& dialog, UINT id, UINT code, HWND from) {
    DialogModel& model = *dialog.model;
    if (from == nullptr) {
        // A key of the accelerator table (1) or a menu item (0).
        if (code == 1) model.Accelerator(id);
        else model.Command(static_cast<int>(id));
        return;
    }
    Control* control = nullptr;
    if (DialogModel::OfControl(from, &control) != &model) return;
    const ControlKind kind = control->Kind();
    if ((kind == ControlKind::Edit && code == EN_SETFOCUS) || (kind == ControlKind::DropDownList && code == CBN_SETFOCUS))
        model.FocusEntered(*control);
    if (kind == ControlKind::DropDownList && code == CBN_SELCHANGE) model.SelectionChanged(*control);
    if (kind == ControlKind::DropDownList && code == CBN_DROPDOWN) {
        model.Command(static_cast<int>(id), CBN_DROPDOWN);
        WatchDroppedList(dialog, from);
        return;
    }
    // No other notification of a box or a list is a command.
    if (kind != ControlKind::Edit && kind != ControlKind::DropDownList) model.Command(static_cast<int>(id), code);
}

INT_PTR OnMessage(Win32Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = dialog.hwnd;
    DialogModel* model = dialog.model;
    auto answer = [hwnd](LRESULT result) {
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    };
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return FALSE;  // the model sets the focus
        case WM_COMMAND:
            if (model != nullptr) OnCommand(dialog, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_SYSCOMMAND:
            // The items the program appended go to it; the rest stay the system's.
            return model != nullptr && model->SysCommand(static_cast<UINT>(wParam), lParam) ? answer(0) : FALSE;
        case WM_CONTEXTMENU: {
            // A right click on the dialog's background, Shift+F10 or the
            // menu key: the window's menu, as on the title bar's icon.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (lParam == -1) {  // from the keyboard: beside the control with the focus
                RECT box{};
                const HWND focus = ::GetFocus();
                ::GetWindowRect(focus != nullptr && ::IsChild(hwnd, focus) ? focus : hwnd, &box);
                at = {box.left, box.bottom};
            }
            const UINT chosen = static_cast<UINT>(::TrackPopupMenu(::GetSystemMenu(hwnd, FALSE),
                                                                   TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                                                   hwnd, nullptr));
            if (chosen != 0) ::SendMessageW(hwnd, WM_SYSCOMMAND, chosen, 0);
            return TRUE;
        }
        case WM_CLOSE:
            // The close box, Alt+F4, the system menu's Close, or another
            // program asking.
            if (model != nullptr) model->CloseRequested();
            return TRUE;
        case WM_HELP:
            // F1 is the accelerator's, which shows the help. Windows sends
            // this for the same key besides, and for F1 in a box over the
            // window: taken here, it shows nothing a second time.
            return TRUE;
        case WM_DPICHANGED:
            // The dialog manager scales the dialog and its font; the texts
            // are fitted again after it, and the icons drawn for the DPI.
            ::PostMessageW(hwnd, kRefitMessage, 0, 0);
            return FALSE;
        case kRefitMessage: {
            if (model == nullptr) return TRUE;
            FitTextToControls(dialog, true);
            if (const auto icon = reinterpret_cast<std::uintptr_t>(::GetPropW(hwnd, kIconProperty)); icon != 0)
                for (const bool big : {true, false}) SetWindowIcon(hwnd, static_cast<int>(icon), big);
            return TRUE;
        }
        case WM_QUERYENDSESSION:
        case WM_ENDSESSION:
            return answer(OnSessionEnd(message, wParam));
        case WM_TIMER:
            if (wParam != kDigitTipTimer) return FALSE;
            ::KillTimer(hwnd, kDigitTipTimer);
            if (dialog.digitTip != nullptr) ::SendMessageW(dialog.digitTip, TTM_TRACKACTIVATE, FALSE, 0);
            return TRUE;
        case WM_DESTROY:
            if (model != nullptr)
                for (const Control& control : model->Controls()) ClearAccessibleName(control.handle);
            for (HWND tips : {dialog.tips, dialog.digitTip})
                if (tips != nullptr) ::DestroyWindow(tips);
            dialog.tips = dialog.digitTip = nullptr;
            return FALSE;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
            if (model != nullptr) model->WindowGone();
            if (dialog.accelerators != nullptr) ::DestroyAcceleratorTable(dialog.accelerators);
            delete &dialog;
            return FALSE;
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Win32Dialog*>(lParam);
        dialog->hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    }
    auto* dialog = reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    return dialog != nullptr ? OnMessage(*dialog, message, wParam, lParam) : FALSE;
}

HWND WindowOf(const Control& control) { return control.handle; }

bool IsEdit(const Control& control) { return control.Kind() == ControlKind::Edit; }
bool IsList(const Control& control) { return control.Kind() == ControlKind::DropDownList; }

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

void DialogTemplateBuilder::AddItemHeader(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id) {
    if (m_words.size() % 2 != 0) Word(0);  // each item starts on a DWORD
    DWord(0);                              // helpID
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

bool PreTranslateDialogMessage(MSG& msg) {
    const HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr) return false;
    if (const Win32Dialog* dialog = StateOf(root))
        if (dialog->accelerators != nullptr && ::TranslateAcceleratorW(root, dialog->accelerators, &msg)) return true;
    // The framework's other boxes (progress, help) take the dialog keys too.
    wchar_t className[8] = {};
    ::GetClassNameW(root, className, 8);
    return ::lstrcmpW(className, L"#32770") == 0 && ::IsDialogMessageW(root, &msg);
}

// ---------------------------------------------------------------------------
// The primitives

bool MakeDialogWindow(DialogModel& model, AfxWindowHandle owner) {
    const rs::DialogTemplate& dialogTemplate = model.Template();
    // The main window has its own taskbar button; a box over it has none.
    DialogTemplateBuilder builder(kBoxStyle, model.IsMainWindow() ? WS_EX_APPWINDOW : 0, dialogTemplate.cx,
                                  dialogTemplate.cy, WideFromUtf8(dialogTemplate.title), dialogTemplate.pointSize,
                                  kDialogFont);
    for (const Control& control : model.Controls()) {
        const rs::DialogControl& source = *control.source;
        const KindStyles styles = StylesOf(source);
        builder.Add(styles.style, styles.exStyle, source.x, source.y, source.cx, source.cy, source.id,
                    styles.classAtom, WideFromUtf8(source.text));
    }
    auto* dialog = new Win32Dialog(model);
    // F1 is the Help command; the template's keys run their commands.
    std::vector<ACCEL> keys{{FVIRTKEY, VK_F1, static_cast<WORD>(ID_HELP)}};
    for (const rs::Accelerator& key : rs::FindAccelerators(dialogTemplate.id))
        keys.push_back({static_cast<BYTE>(FVIRTKEY | (key.control ? FCONTROL : 0)), static_cast<WORD>(key.key),
                        static_cast<WORD>(key.command)});
    dialog->accelerators = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    const HWND parent = owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    const HWND hwnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), parent, &Procedure,
                                                   reinterpret_cast<LPARAM>(dialog));
    if (hwnd == nullptr) {
        // Without WM_INITDIALOG the procedure never took the state.
        if (dialog->hwnd == nullptr) {
            if (dialog->accelerators != nullptr) ::DestroyAcceleratorTable(dialog->accelerators);
            delete dialog;
        }
        return false;
    }
    return true;
}

void DestroyDialogWindow(DialogModel& model) { ::DestroyWindow(model.Window()); }

void RunModalDialog(DialogModel& model) {
    // The window behind a modal dialog takes no input until it closes.
    const HWND hwnd = model.Window();
    const HWND behind = ::GetWindow(hwnd, GW_OWNER);
    const bool disable = behind != nullptr && ::IsWindowEnabled(behind);
    if (disable) ::EnableWindow(behind, FALSE);
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    if (!RunLoopUntil([&] { return model.Ended() || model.Window() == nullptr; })) model.Owner().EndDialog(-1);
    // The window behind takes the activation back before this one goes.
    if (disable) ::EnableWindow(behind, TRUE);
    if (model.Window() != nullptr) ::ShowWindow(model.Window(), SW_HIDE);
    if (behind != nullptr && ::IsWindowVisible(behind)) ::SetActiveWindow(behind);
}

void EndModalDialog(DialogModel& model, int) {
    // A modal dialog's loop sees the end; one beside others hides.
    if (model.Modal()) PostTask([] {});
    else ::ShowWindow(model.Window(), SW_HIDE);
}

std::string ControlText(const Control& control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(WindowOf(control))) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(WindowOf(control), text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

void SetControlText(const Control& control, const std::string& text) {
    ::SetWindowTextW(WindowOf(control), WideFromUtf8(text).c_str());
}

int ControlState(const Control& control) {
    if (IsList(control)) return static_cast<int>(::SendMessageW(WindowOf(control), CB_GETCURSEL, 0, 0));
    return ::SendMessageW(WindowOf(control), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void SetControlState(const Control& control, int state) {
    if (IsList(control)) ::SendMessageW(WindowOf(control), CB_SETCURSEL, static_cast<WPARAM>(state), 0);
    else ::SendMessageW(WindowOf(control), BM_SETCHECK, state == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Unlike adding, inserting keeps the place given, sorted list or not.
void InsertListEntry(const Control& control, int at, const std::string& text) {
    ::SendMessageW(WindowOf(control), CB_INSERTSTRING, static_cast<WPARAM>(at),
                   reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

void DeleteListEntry(const Control& control, int at) {
    ::SendMessageW(WindowOf(control), CB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

// An entry's tip is shown by the dropped-down list, which asks the model.
void SetTip(const Control& control, int entry, const std::string& tip) {
    const HWND dialog = ::GetParent(WindowOf(control));
    if (const Win32Dialog* state = StateOf(dialog); state != nullptr && entry < 0)
        SetToolTip(*state, WindowOf(control), WideFromUtf8(tip));
}

void LimitText(const Control& control, int characters) {
    ::SendMessageW(WindowOf(control), EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

// As the dialog manager moves the focus: the default button follows.
void FocusControl(const Control& control) {
    ::SendMessageW(::GetParent(WindowOf(control)), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(WindowOf(control)), TRUE);
    if (IsEdit(control)) ::SendMessageW(WindowOf(control), EM_SETSEL, 0, -1);
}

// Windows names an edit box or a list after the static text just before it
// in the dialog's order, which is wrong for the second profile's controls;
// the name is set explicitly instead.
void SetAccessibleName(const Control& control, const std::string& name, const Control*) {
    SetAccessibleName(WindowOf(control), WideFromUtf8(name));
}

namespace {

// MSAA puts a control beside its group box, not inside it, so a screen
// reader cannot find the group among the control's parents. What NVDA, JAWS
// and Narrator (the last through UI Automation's help text) do say when a
// control takes the focus, after its name and role, is its description: the
// box's caption goes in front of the control's own description there. The
// name stays the label alone, as screen readers' lists of controls show it.
void DescribeWithGroup(const Control& control) {
    std::string text = control.group != nullptr ? LabelText(*control.group->source) + " group" : std::string();
    if (!control.description.empty()) text += (text.empty() ? "" : ". ") + control.description;
    SetAccessibleDescription(WindowOf(control), WideFromUtf8(text));
}

}  // namespace

void SetAccessibleDescription(const Control& control, const std::string&) { DescribeWithGroup(control); }

void SetControlGroup(const Control& control, const Control&) { DescribeWithGroup(control); }

}  // namespace afx
