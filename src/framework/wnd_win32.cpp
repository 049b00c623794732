// Windows, menus, lists and dialogs over their HWNDs.

#include <memory>

#include "framework/framework_win32.h"

// ---------------------------------------------------------------------------
// CMenu

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const std::string& text) {
    // The item is recorded first, so a menu with no owner window keeps it and reports success;
    // with an owner it also goes straight into that window's system menu.
    m_items.push_back({nFlags, nIDNewItem, text});
    if (m_owner == nullptr) return TRUE;
    const HMENU menu = ::GetSystemMenu(m_owner, FALSE);
    if (menu == nullptr) return FALSE;
    const std::wstring wide = afx::Wide(text);
    // An empty text reaches AppendMenuW as a null string pointer.
    return ::AppendMenuW(menu, nFlags, nIDNewItem, text.empty() ? nullptr : wide.c_str());
}

// ---------------------------------------------------------------------------
// CWnd

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_hWnd == nullptr) return FALSE;
    // ::ShowWindow reports whether the window was visible before the call, and that is what
    // callers get back.
    const BOOL wasVisible = ::ShowWindow(m_hWnd, nCmdShow) != FALSE;
    if (nCmdShow != SW_HIDE) {
        // Only a control inside a dialog, not the dialog's own window, reports being shown, and
        // only when it is not being hidden.
        if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd); dialog != nullptr && dialog->Handle() != m_hWnd)
            dialog->ControlShown(m_hWnd);
    }
    return wasVisible;
}

// Windows finds controls by their ids; the names serve the Qt side's tests.
void CWnd::SetObjectName(const std::string&) {}

void CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    if (m_hWnd == nullptr || hIcon == nullptr) return;
    // Each at the size Windows shows it at the window's DPI, drawn for that
    // size, not another size shrunk.
    const auto [large, small] = afx::IconsForWindow(hIcon, m_hWnd);
    HICON icon = bBigIcon ? large : small;
    // When no icon of the wanted size comes back, the icon given is sent as it is.
    if (icon == nullptr) icon = hIcon;
    ::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    if (bRevert) {
        // Reverting puts back the default system menu and drops the wrapper, so items recorded on
        // it earlier are forgotten.
        if (m_hWnd != nullptr) ::GetSystemMenu(m_hWnd, TRUE);
        m_pSysMenu.reset();
    }
    if (!m_pSysMenu) m_pSysMenu = std::make_unique<CMenu>();
    // The owner is refreshed on every call, so a wrapper made while m_hWnd was null starts writing
    // to the real menu once the window exists.
    m_pSysMenu->m_owner = m_hWnd;
    return m_pSysMenu.get();
}

void CWnd::CenterWindow() {
    if (m_hWnd != nullptr) afx::CenterOverOwner(m_hWnd);
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) {
    if (m_hWnd == nullptr) return;
    // The low four bits of a system command's id are used by Windows itself, so they are masked
    // off. Close becomes WM_CLOSE so the window's own close handling runs.
    if ((nID & 0xFFF0u) == SC_CLOSE) ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    else ::DefWindowProcW(m_hWnd, WM_SYSCOMMAND, nID, lParam);
}

// ---------------------------------------------------------------------------
// CComboBox

namespace {

bool IsList(HWND hwnd) {
    wchar_t name[16] = {};
    // A null window or any other class fails, so every combo box call below then returns CB_ERR,
    // an empty string or FALSE.
    return hwnd != nullptr && ::GetClassNameW(hwnd, name, 16) > 0 && ::lstrcmpiW(name, WC_COMBOBOXW) == 0;
}

}  // namespace

int CComboBox::GetCount() const {
    return IsList(m_hWnd) ? static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0)) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    return IsList(m_hWnd) ? static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    // -1 clears the selection; with 3 items, -1 to 2 pass and 3 gives CB_ERR.
    if (!IsList(m_hWnd) || nSelect < -1 || nSelect >= GetCount()) return CB_ERR;
    ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
    // Index -1 with no text clears the tip the dialog shows for the list.
    if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd)) dialog->SetListTip(m_hWnd, -1, {});
    return nSelect;
}

std::string CComboBox::GetLBText(int nIndex) const {
    if (!IsList(m_hWnd) || nIndex < 0 || nIndex >= GetCount()) return {};
    const LRESULT length = ::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    if (length <= 0) return {};
    // The length excludes the terminating NUL: "abc" gives 3, a buffer of 4, then a resize back to
    // 3.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return afx::Utf8(text);
}

int CComboBox::InsertString(int nIndex, const std::string& text) {
    // An index equal to the count inserts after the last item.
    if (!IsList(m_hWnd) || nIndex > GetCount()) return CB_ERR;
    const std::wstring wide = afx::Wide(text);
    // Unlike adding, inserting keeps the place given, sorted list or not.
    const LRESULT at = ::SendMessageW(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                      reinterpret_cast<LPARAM>(wide.c_str()));
    if (at < 0) return CB_ERR;
    // The dialog is told the position Windows actually used.
    if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd)) dialog->ListInserted(m_hWnd, static_cast<int>(at), {});
    return static_cast<int>(at);
}

int CComboBox::DeleteString(int nIndex) {
    if (!IsList(m_hWnd) || nIndex < 0 || nIndex >= GetCount()) return CB_ERR;
    const LRESULT left = ::SendMessageW(m_hWnd, CB_DELETESTRING, static_cast<WPARAM>(nIndex), 0);
    if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd)) dialog->ListDeleted(m_hWnd, nIndex);
    // CB_DELETESTRING returns how many items remain.
    return static_cast<int>(left);
}

BOOL CComboBox::SetItemToolTip(int nIndex, const std::string& text) {
    afx::DialogWindow* dialog = afx::DialogOf(m_hWnd);
    // Tips are kept by the dialog, so a combo box outside one cannot have any.
    if (!IsList(m_hWnd) || dialog == nullptr || nIndex < 0 || nIndex >= GetCount()) return FALSE;
    dialog->SetListTip(m_hWnd, nIndex, afx::Wide(text));
    return TRUE;
}

// ---------------------------------------------------------------------------
// CDialog

BOOL CDialog::CreateDialogWindow(CWnd* pParentWnd) {
    // Any earlier window goes first, so calling again replaces it.
    DestroyDialogWindow();
    const trovik::resources::DialogTemplate* dialogTemplate =
        trovik::resources::FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (dialogTemplate == nullptr) return FALSE;
    CWnd* parent = OwnerForWindow(pParentWnd);
    const HWND parentWindow = parent != nullptr && parent->m_hWnd != nullptr ? ::GetAncestor(parent->m_hWnd, GA_ROOT)
                                                                             : nullptr;
    // Reset before Create so that an EndDialog during creation is seen by the check below.
    m_bEnded = false;
    m_nModalResult = -1;
    m_pWindow = new afx::DialogWindow(*this, *dialogTemplate);
    if (!m_pWindow->Create(parentWindow) || m_bEnded) {
        // Its initialisation failed and ended it, or it could not be made.
        DestroyDialogWindow();
        return FALSE;
    }
    return TRUE;
}

// Initialisation fails when OnInitDialog returns FALSE or calls EndDialog.
BOOL CDialog::InitDialogWindow() { return OnInitDialog() && !m_bEnded; }

void CDialog::DestroyDialogWindow() {
    afx::DialogWindow* window = m_pWindow;
    // Once m_pWindow is null, an EndDialog reached during the delete returns early.
    m_pWindow = nullptr;
    delete window;
    m_hWnd = nullptr;
}

void CDialog::WindowDestroyed() {
    m_hWnd = nullptr;
    m_tempItems.clear();
    // The system menu wrapper holds the gone window's handle as its owner, so it is dropped.
    m_pSysMenu.reset();
}

INT_PTR CDialog::DoModal() {
    // The window behind a modal dialog takes no input until it closes.
    CWnd* parent = m_pParentWnd != nullptr ? m_pParentWnd : (AfxGetMainWnd() != this ? AfxGetMainWnd() : nullptr);
    const HWND disabled = parent != nullptr && parent->m_hWnd != nullptr ? ::GetAncestor(parent->m_hWnd, GA_ROOT)
                                                                         : nullptr;
    // Only a window that was enabled is disabled and later re-enabled, so one already disabled
    // stays disabled.
    const bool wasEnabled = disabled != nullptr && ::IsWindowEnabled(disabled);
    // On failure the caller gets m_nModalResult as it stands.
    if (!CreateDialogWindow(nullptr)) return m_nModalResult;
    if (wasEnabled) ::EnableWindow(disabled, FALSE);
    CenterWindow();
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    // Returns once EndDialog has ended the dialog.
    m_pWindow->RunModalLoop();
    // The window behind takes the activation back before this one goes.
    if (wasEnabled) ::EnableWindow(disabled, TRUE);
    // Hidden before the window behind is activated, then destroyed.
    if (m_hWnd != nullptr) ::ShowWindow(m_hWnd, SW_HIDE);
    if (disabled != nullptr && ::IsWindowVisible(disabled)) ::SetActiveWindow(disabled);
    DestroyDialogWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(CWnd* pParentWnd) {
    // A modeless dialog keeps its window until it is destroyed; EndDialog only hides it.
    if (!CreateDialogWindow(pParentWnd)) return FALSE;
    CenterWindow();
    ::ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_bEnded = true;
    // Recorded even with no window, so an EndDialog from OnInitDialog makes creation fail and
    // DoModal return this result.
    m_nModalResult = nResult;
    if (m_hWnd == nullptr || m_pWindow == nullptr) return;
    // A modal dialog's loop sees the end; a modeless one (Create) hides.
    if (m_pWindow->Modal()) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    else ::ShowWindow(m_hWnd, SW_HIDE);
}

