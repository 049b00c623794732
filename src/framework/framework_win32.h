#pragma once

// The Win32 backend's own header (framework-internal): windows.h, dialog
// templates in memory, and the one message pump every loop shares.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/dialog_model.h"
#include "text/utf16_text.h"

// Names the framework's classes use for their own members.
#undef AppendMenu
#undef LoadIcon

namespace afx {

using trovik::Utf8FromWide;
using trovik::WideFromUtf8;

// A dialog template in memory, in the extended layout the dialog manager
// reads (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX entries).
class DialogTemplateBuilder {
public:
    DialogTemplateBuilder(DWORD style, DWORD exStyle, int cx, int cy, std::wstring_view title, int pointSize,
                          std::wstring_view fontName);
    // classAtom: 0x0080 button, 0x0081 edit, 0x0082 static, 0x0085 combo box.
    void Add(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id, WORD classAtom,
             std::wstring_view text);
    // A control of a registered class by name (a progress bar).
    void Add(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id, std::wstring_view className,
             std::wstring_view text);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void AddItemHeader(DWORD style, DWORD exStyle, int x, int y, int cx, int cy, int id);
    void Word(WORD w) { m_words.push_back(w); }
    void DWord(DWORD d);
    void Text(std::wstring_view text);

    std::vector<WORD> m_words;
};

inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;
inline constexpr WORD kComboBoxClass = 0x0085;
// The style of the framework's boxes and dialogs: a popup with caption and
// system menu, in today's dialog font.
inline constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
// The template's font, "MS Sans Serif" 8, is the dialog font of its day;
// "MS Shell Dlg" with DS_SHELLFONT is today's at the same size (Tahoma
// where the template's font would be a bitmap one).
inline constexpr wchar_t kDialogFont[] = L"MS Shell Dlg";

// Takes one message from the queue and hands it on, through the keys and
// the dialog manager of the dialog it is for. FALSE on WM_QUIT (put back
// for the outer loops) or when the queue is gone.
bool PumpMessage();
// The keys of a dialog of the program and its dialog manager's: true when
// `msg` was one.
bool PreTranslateDialogMessage(MSG& msg);

// The window's DPI (for no window, the system's); a system metric at a
// DPI. Windows before 10 has one DPI for every window.
UINT WindowDpi(HWND window);
int SystemMetricForDpi(int metric, UINT dpi);
// The program's icon at the sizes Windows shows a window's icons at that
// DPI: large (Alt+Tab) and small (the title bar).
std::pair<HICON, HICON> IconsForDpi(int iconId, UINT dpi);

// The window property that holds the id of the icon a window shows, to
// draw it again at another DPI.
inline constexpr wchar_t kIconProperty[] = L"TrovikIcon";

// The name a screen reader announces a control by, and what it says after
// the name and role (their removal, before the control goes); false when
// the system's accessibility service is not there.
bool SetAccessibleName(HWND control, const std::wstring& name);
bool SetAccessibleDescription(HWND control, const std::wstring& description);
void ClearAccessibleName(HWND control);

// WM_QUERYENDSESSION and WM_ENDSESSION, for every top-level window.
LRESULT OnSessionEnd(UINT message, WPARAM wParam);

}  // namespace afx
