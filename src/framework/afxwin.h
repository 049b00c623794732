#pragma once

// A small dialog framework in the classic style: one application object,
// modal dialogs built from templates in resources/, data exchange with
// validation, message boxes and message maps. What a dialog does is written
// once, in the framework's dialog model; a toolkit backend, chosen by the
// build, draws it: Qt 6 Widgets, or the Win32 user interface
// (TROVIK_FRAMEWORK_WIN32).
//
// This header includes neither Qt nor windows.h, and either may come
// before or after it: the program's own code stays free of both, and only
// framework/ talks to them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resources/standard_ids.h"

// Member names windows.h makes macros of (AppendMenuW, LoadIconW).
#ifdef AppendMenu
#undef AppendMenu
#endif
#ifdef LoadIcon
#undef LoadIcon
#endif

// The handles of windows.h, declared as it declares them.
struct HWND__;
struct HICON__;
using HWND = HWND__*;
// An icon of the program's resources, as CWinApp::LoadIcon gives it: its
// resource id carried as a handle, as Windows carries resource ids; each
// backend draws it at the sizes a window shows it at.
using HICON = HICON__*;

#ifdef TROVIK_FRAMEWORK_WIN32
// A window as the backend knows it.
using AfxWindowHandle = HWND;
#else
class QWidget;
using AfxWindowHandle = QWidget*;
#endif

using UINT = unsigned int;
using BOOL = int;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;

// Constants, not macros; where windows.h came first, its macros of the same
// values serve.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// Marks message handlers; they are ordinary member functions.
#define afx_msg

#ifndef WM_COMMAND
inline constexpr UINT WM_COMMAND = 0x0111;
#endif
#ifndef WM_SYSCOMMAND
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
#endif
#ifndef ID_HELP
inline constexpr UINT ID_HELP = 0xE146;  // the Help command (F1)
#endif
#ifndef SC_CLOSE
inline constexpr UINT SC_CLOSE = 0xF060;  // the system menu's Close
#endif
#ifndef MB_OK
inline constexpr UINT MB_OK = 0x0000;
#endif
#ifndef MB_ICONEXCLAMATION
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
#endif
#ifndef MB_YESNO
inline constexpr UINT MB_YESNO = 0x0004;
#endif
#ifndef MB_ICONQUESTION
inline constexpr UINT MB_ICONQUESTION = 0x0020;
#endif
#ifndef IDYES
inline constexpr int IDYES = 6;
#endif
#ifndef IDNO
inline constexpr int IDNO = 7;
#endif
#ifndef SW_HIDE
inline constexpr int SW_HIDE = 0;
#endif
#ifndef SW_SHOW
inline constexpr int SW_SHOW = 5;
#endif
#ifndef MF_STRING
inline constexpr UINT MF_STRING = 0x0000;
#endif
#ifndef MF_SEPARATOR
inline constexpr UINT MF_SEPARATOR = 0x0800;
#endif
#ifndef BN_CLICKED
inline constexpr UINT BN_CLICKED = 0;
#endif
#ifndef CBN_DROPDOWN
inline constexpr UINT CBN_DROPDOWN = 7;
#endif
#ifndef CB_ERR
inline constexpr int CB_ERR = -1;
#endif

class CCmdTarget;
class CWnd;
class CDataExchange;

namespace afx {
class DialogModel;
struct Control;
}  // namespace afx

// ---------------------------------------------------------------------------
// Message maps

using AFX_PMSG = void (CCmdTarget::*)();
using AFX_PMSG_SYSCOMMAND = void (CWnd::*)(UINT, LPARAM);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND or WM_SYSCOMMAND; 0 ends the map
    UINT nCode;     // the control's notification: BN_CLICKED, CBN_DROPDOWN
    UINT nID;       // the command, or the control whose notification it is
    AFX_PMSG pfn;
    AFX_PMSG_SYSCOMMAND pfnSysCommand;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                           \
protected:                                              \
    static const AFX_MSGMAP* GetThisMessageMap();       \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                  \
        {0, 0, 0, nullptr, nullptr}};                                                      \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
        return &messageMap;                                                                \
    }

// A command, or a click on the push button, radio button or check box with
// that id: a button's click is the command of its id.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<AFX_PMSG>(memberFxn), nullptr},
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
// The list with that id is about to drop down.
#define ON_CBN_DROPDOWN(id, memberFxn) \
    {WM_COMMAND, CBN_DROPDOWN, static_cast<UINT>(id), static_cast<AFX_PMSG>(memberFxn), nullptr},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, nullptr, static_cast<AFX_PMSG_SYSCOMMAND>(&ThisClass::OnSysCommand)},

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // Runs the handler of command nID (with the control's notification
    // nCode) from this object's message map or its bases'. FALSE when none
    // handles it.
    virtual BOOL OnCmdMsg(UINT nID, UINT nCode = BN_CLICKED);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nID, UINT nCode = BN_CLICKED) const;
};

// ---------------------------------------------------------------------------
// Windows

// The system menu: on Windows the window's real one; elsewhere the
// dialog's context menu (right click on its background, Alt+Space, or the
// Menu key / Shift+F10 away from an edit box), which starts with Close.
class CMenu {
public:
    struct Item {
        UINT nFlags;
        UINT nID;
        std::string text;  // '&' marks the mnemonic; "\t" starts the shortcut's text
    };

    BOOL AppendMenu(UINT nFlags, UINT nIDNewItem = 0, const std::string& text = {});
    // The items the program appended.
    const std::vector<Item>& Items() const { return m_items; }

private:
    friend class CWnd;
    AfxWindowHandle m_owner = nullptr;
    std::vector<Item> m_items;
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    // The window this object stands for, once created or attached: a
    // QWidget* with Qt, an HWND with Win32.
    AfxWindowHandle m_hWnd = nullptr;
    AfxWindowHandle GetSafeHwnd() const { return m_hWnd; }

    CWnd* GetDlgItem(int nID) const;
    BOOL ShowWindow(int nCmdShow);
    // A name that tests and accessibility tools find the control by.
    void SetObjectName(const std::string& name);
    // What screen readers say after a control's name: an edit box's unit
    // and range.
    void SetAccessibleDescription(const std::string& description);
    void SetIcon(HICON hIcon, BOOL bBigIcon);
    CMenu* GetSystemMenu(BOOL bRevert);
    void CenterWindow();

    // Moves data between the controls and the members: from the controls,
    // with the checks, when bSaveAndValidate is TRUE. FALSE when a check
    // failed; its message has been shown and the focus moved.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // A command from a control, a key or a menu: this window's message map
    // first, then the application's.
    BOOL OnCommand(UINT nID, UINT nCode = BN_CLICKED);
    // A system-menu command, as if chosen from the menu.
    void SendSysCommand(UINT nID, LPARAM lParam = 0);

protected:
    // Default processing of system-menu commands: Close closes the window.
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    friend class afx::DialogModel;
    std::unique_ptr<CMenu> m_pSysMenu;
    mutable std::map<int, std::unique_ptr<CWnd>> m_tempItems;
};

class CComboBox : public CWnd {
public:
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    std::string GetLBText(int nIndex) const;
    // Inserts at nIndex (-1: at the end), whether or not the list sorts.
    int InsertString(int nIndex, const std::string& text);
    int DeleteString(int nIndex);
    // A tip for entry nIndex, shown over the dropped-down entry and over the
    // list while that entry is selected.
    BOOL SetItemToolTip(int nIndex, const std::string& text);
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the window, initialises it, centres it and runs it until
    // EndDialog. IDOK, IDCANCEL, or -1 when it could not be built or
    // initialised.
    virtual INT_PTR DoModal();
    // Builds, initialises and shows the window without waiting for it:
    // for tests and for windows beside others. FALSE when it failed.
    BOOL Create(CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    friend class afx::DialogModel;
    BOOL CreateDialogWindow(CWnd* pParentWnd);
    void DestroyDialogWindow();

    std::unique_ptr<afx::DialogModel> m_pModel;
    bool m_bEnded = false;
    int m_nModalResult = -1;
};

// ---------------------------------------------------------------------------
// Data exchange

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: from the controls, with the checks
    CWnd* m_pDlgWnd;

    // The control the next check is about; Fail() focuses it.
    afx::Control& PrepareCtrl(int nIDC);
    afx::Control& PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
    afx::Control* LastControl() const { return m_pLastControl; }
    // Ends the exchange after a failed check whose message has been shown:
    // the focus goes to the last prepared control, an edit box with its
    // whole text selected, even when that control is hidden (then it takes
    // the focus when it is shown).
    [[noreturn]] void Fail();

private:
    afx::Control* m_pLastControl = nullptr;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
class CUserException {};

// Texts are single-byte (Latin-1) strings: a character without a Latin-1
// code becomes '?'. Numbers are exchanged as their text, and checked by the
// caller with the settings' own rules.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value: the index of the checked button in the group that nIDC starts, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Attaches rControl to the control, at the first exchange only.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Loading limits the edit box to nChars characters as typed.
void DDV_MaxChars(CDataExchange* pDX, int nChars);

// ---------------------------------------------------------------------------
// The application

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    // Called once after the framework's start-up. TRUE runs the message
    // loop until the main window closes; FALSE ends the program at once.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    HICON LoadIcon(UINT nIDResource) const;

    // The Help command: a short built-in help window with HelpText().
    afx_msg void OnHelp();
    virtual std::string HelpText() const;

    CWnd* m_pMainWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's title: the executable's file name without its extension.
std::string AfxGetAppName();
// The program's entry: starts the backend (Qt, or the Win32 controls), runs
// the application object's InitInstance and returns the exit code.
int AfxWinMain(int argc, char* argv[]);

// A string of the program's string table; empty when there is none.
std::string AfxLoadString(UINT nID);

// A modal box with the application's title: one OK button and the
// exclamation icon (returns IDOK), or with MB_YESNO a question (IDYES or
// IDNO; IDNO when nobody is left to answer). A text too long for a box
// that fits the screen shows its first paragraphs, and the rest in a
// scrolling area below. Texts that are only shown (messages, titles, menu
// items, help) are UTF-8.
int AfxMessageBox(const std::string& text, UINT nType = MB_OK, UINT nIDHelp = 0);

// The desktop's dialog for choosing a file to open or a name to save as.
// It starts in the folder the program was started in.
class CFileDialog {
public:
    // bOpenFileDialog: TRUE to open, FALSE to save as. lpszFilter:
    // "Settings (*.toml)|*.toml|All files (*)|*||" as the classic dialogs
    // have it.
    CFileDialog(BOOL bOpenFileDialog, const std::string& defaultExtension = {}, const std::string& fileName = {},
                const std::string& filter = {}, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();  // IDOK or IDCANCEL
    std::string GetPathName() const { return m_path; }

    // Tests: a hook that answers instead of the user (nullopt: cancelled).
    using Hook = std::function<std::optional<std::string>(BOOL open, const std::string& fileName)>;
    static Hook SetHook(Hook hook);

private:
    BOOL m_bOpen;
    std::string m_defaultExtension;
    std::string m_fileName;
    std::string m_filter;
    CWnd* m_pParent;
    std::string m_path;
};

// Tests: a hook that receives every message box instead of the user.
using AfxMessageBoxHook = std::function<int(const std::string& text, UINT nType)>;
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);
