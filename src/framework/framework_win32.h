#pragma once

// The Win32 side of the framework (framework-internal): windows.h, the
// dialogs built from templates in resources/, and the one message pump
// every modal loop shares.
//
// afxwin.h comes first: its constants are C++ names, and the macros of
// windows.h that follow give them the same values.

#include "framework/afxprogress.h"
#include "framework/afxwin.h"

#include <windows.h>
#include <commctrl.h>

// Names the framework's classes use for their own members.
#undef AppendMenu
#undef LoadIcon

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_data.h"
#include "text/utf16_text.h"

namespace afx {

inline std::wstring Wide(std::string_view utf8) { return trovik::WideFromUtf8(utf8); }
inline std::string Utf8(std::wstring_view wide) { return trovik::Utf8FromWide(wide); }

// The name a screen reader announces a control by (and its removal, before
// the control goes); false when the system's accessibility service is not
// there.
bool SetAccessibleName(HWND control, const std::wstring& name);
void ClearAccessibleName(HWND control);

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
    void AlignToDWord();

    std::vector<WORD> m_words;
};

// The window styles a control of the template gets.
struct ControlStyles {
    DWORD style;
    DWORD exStyle;
    WORD classAtom;
};
ControlStyles StylesOf(const trovik::resources::DialogControl& control);

// The Win32 side of a CDialog: its window, its controls in template order,
// its keys, tips and the focus a failed check waits to give.
class DialogWindow {
public:
    DialogWindow(CDialog& owner, const trovik::resources::DialogTemplate& dialogTemplate);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Builds the window from the template, hidden; WM_INITDIALOG runs the
    // owner's initialisation. FALSE when the window could not be made.
    bool Create(HWND parent);

    HWND Handle() const { return m_hwnd; }
    CDialog* Owner() const { return m_owner; }
    const trovik::resources::DialogTemplate& Template() const { return m_template; }
    HWND Control(int id) const;
    std::vector<HWND> RadioGroup(int firstId) const;

    bool FillLists(std::span<const trovik::resources::DialogInitEntry> entries);
    void FocusFirstTabStop();
    void FocusControl(HWND control, bool selectAll);
    void FocusFailedControl(HWND control, bool selectAll);
    void ControlShown(HWND control);
    void ClearPendingFocus() { m_pendingFocus = nullptr; }

    void Attach(CWnd& object, HWND control);
    void Forget(const CWnd& object);
    CWnd* AttachedTo(HWND control) const;

    // The tip of each entry of a list, kept beside its entries.
    void ListInserted(HWND list, int index, const std::wstring& tip);
    void ListDeleted(HWND list, int index);
    void SetListTip(HWND list, int index, const std::wstring& tip);
    // The tip the list shows now: its selected entry's.
    std::wstring ListTip(HWND list) const;

    // The dialog's keys and the dialog manager's: TRUE when `msg` was one.
    bool PreTranslate(MSG& msg);

    // Runs until the owner ends the dialog.
    void RunModalLoop();
    bool Modal() const { return m_modal; }

    // A window of this program's dialogs, by its handle.
    static DialogWindow* FromHandle(HWND hwnd);

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DigitsOnlyEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR data);
    static LRESULT CALLBACK DroppedList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(UINT id, UINT code, HWND control);
    void FitTextToControls(bool again);
    void NameControlsByLabels();
    void MakeTips();
    void UpdateListTool(HWND list);
    void ShowDigitsOnlyTip(HWND edit);
    void WatchDroppedList(HWND combo);

    CDialog* m_owner;
    const trovik::resources::DialogTemplate& m_template;
    HWND m_hwnd = nullptr;
    HWND m_tips = nullptr;
    HWND m_digitTip = nullptr;
    HACCEL m_accelerators = nullptr;
    std::vector<std::pair<int, HWND>> m_controls;  // template order
    std::vector<CWnd*> m_attached;
    HWND m_pendingFocus = nullptr;
    bool m_modal = false;
    std::map<HWND, std::vector<std::wstring>> m_listTips;
    std::map<HWND, HWND> m_droppedLists;  // the dropped-down part of each list
};

// An icon that CWinApp::LoadIcon loaded, at the sizes Windows shows a
// window's large and small icons at that window's DPI; nulls for any other
// icon.
std::pair<HICON, HICON> IconsForWindow(HICON icon, HWND window);

// The window's DPI (for no window, the system's); the system's metrics at
// a DPI. Windows before 10 has one DPI for every window.
UINT WindowDpi(HWND window);
int SystemMetricForDpi(int metric, UINT dpi);

// The dialog window a control belongs to, if it is one of this program's.
DialogWindow* DialogOf(HWND control);

// Takes one message from the queue and hands it on, through the keys and
// the dialog manager of the dialog it is for. FALSE on WM_QUIT (put back
// for the outer loops) or when the queue is gone.
bool PumpMessage();

// The window a new modal box belongs to: the active one of this program,
// else the main window.
HWND OwnerForModalBox();

// Centres `window` over its owner, or in the work area of its screen, and
// never beyond that area.
void CenterOverOwner(HWND window);

// The dialog font's metrics: the template's font as a Windows dialog of
// today has it.
inline constexpr wchar_t kDialogFont[] = L"MS Shell Dlg";

// True once Windows has said that the session ends (WM_ENDSESSION): work
// under way is stopped and waited for, and message boxes go to the error
// stream, since nobody is left to press OK.
bool SessionEnding();
// WM_QUERYENDSESSION and WM_ENDSESSION, for every top-level window.
LRESULT OnSessionEnd(UINT message, WPARAM wParam);
// Waits until the work beside the progress box, if any, has ended.
void WaitForRunningWork();

}  // namespace afx
