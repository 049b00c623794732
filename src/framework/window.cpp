// Windows, menus, lists and dialogs: what they do, over the dialog model
// and the backend's primitives.

#include "framework/dialog_model.h"
#include "framework/toolkit.h"

namespace {

// The list a CComboBox stands for, if it is one.
afx::Control* ListOf(const CWnd& wnd, afx::DialogModel** dialog = nullptr) {
    afx::Control* control = nullptr;
    afx::DialogModel* owner = afx::DialogModel::OfControl(wnd.m_hWnd, &control);
    // The list is found through the dialog that owns the handle. Any other kind of control, or a
    // handle that no dialog knows, gives null, and callers answer CB_ERR.
    if (owner == nullptr || control->Kind() != trovik::resources::ControlKind::DropDownList) return nullptr;
    // The dialog is written only on success, so callers may use it only when the list is not null.
    if (dialog != nullptr) *dialog = owner;
    return control;
}

int Count(const afx::Control& list) { return static_cast<int>(list.entries.size()); }

}  // namespace

// ---------------------------------------------------------------------------
// CMenu

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const std::string& text) {
    m_items.push_back({nFlags, nIDNewItem, text});
    // A menu that belongs to a window rebuilds that window's whole system menu from the items so
    // far, so each item shows once. A menu with no owner only keeps the item.
    if (m_owner != nullptr) afx::SetSystemMenu(m_owner, m_items);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // A control object that goes before its dialog's window leaves the
    // dialog's attached objects.
    if (afx::DialogModel* dialog = afx::DialogModel::OfControl(m_hWnd)) dialog->Forget(*this);
}

// Returns the object attached to the control if there is one. Otherwise it returns a temporary
// CWnd kept per id in m_tempItems, reused for the same id. Null for an unknown id, for a control
// with no window, or for a window with no dialog model.
CWnd* CWnd::GetDlgItem(int nID) const {
    afx::DialogModel* dialog = afx::DialogModel::OfWindow(m_hWnd);
    afx::Control* control = dialog != nullptr ? dialog->Find(nID) : nullptr;
    if (control == nullptr || control->handle == nullptr) return nullptr;
    if (control->attached != nullptr) return control->attached;
    std::unique_ptr<CWnd>& item = m_tempItems[nID];
    if (!item) item = std::make_unique<CWnd>();
    // The handle is set on every call, so a reused temporary follows the handle the control has
    // now.
    item->m_hWnd = control->handle;
    return item.get();
}

// Any command but SW_HIDE counts as showing. The result is whether the window was visible before.
// When the window is a dialog's control, that dialog's model is also told.
BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_hWnd == nullptr) return FALSE;
    const bool shown = nCmdShow != SW_HIDE;
    const BOOL wasShown = afx::ShowWindow(m_hWnd, shown) ? TRUE : FALSE;
    afx::Control* control = nullptr;
    if (afx::DialogModel* dialog = afx::DialogModel::OfControl(m_hWnd, &control)) dialog->ShowControl(*control, shown);
    return wasShown;
}

void CWnd::SetObjectName(const std::string& name) {
    if (m_hWnd != nullptr) afx::SetObjectName(m_hWnd, name);
}

void CWnd::SetAccessibleDescription(const std::string& description) {
    afx::Control* control = nullptr;
    if (afx::DialogModel* dialog = afx::DialogModel::OfControl(m_hWnd, &control)) dialog->Describe(*control, description);
}

// The HICON here carries an icon resource id, not a loaded icon. It is turned back into an int,
// and SetWindowIcon loads the size for the window's DPI.
void CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    if (m_hWnd != nullptr && hIcon != nullptr)
        afx::SetWindowIcon(m_hWnd, static_cast<int>(reinterpret_cast<std::uintptr_t>(hIcon)), bBigIcon != FALSE);
}

// With bRevert, the kept menu and the window's added items are dropped. Either way a CMenu is made
// if none exists and is tied to the current handle, so AppendMenu on it updates that window.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    if (bRevert) {
        m_pSysMenu.reset();
        if (m_hWnd != nullptr) afx::SetSystemMenu(m_hWnd, {});
    }
    if (!m_pSysMenu) m_pSysMenu = std::make_unique<CMenu>();
    m_pSysMenu->m_owner = m_hWnd;
    return m_pSysMenu.get();
}

void CWnd::CenterWindow() {
    if (m_hWnd != nullptr) afx::CenterWindow(m_hWnd);
}

// A CUserException thrown during the exchange ends it and gives FALSE. Only a successful save
// clears the dialog's pending focus.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    if (afx::DialogModel* dialog = afx::DialogModel::OfWindow(m_hWnd); dialog != nullptr && bSaveAndValidate)
        dialog->ClearPendingFocus();
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Commands that this window's map does not take go to the application object. The result is FALSE
// if neither takes the command or there is no application.
BOOL CWnd::OnCommand(UINT nID, UINT nCode) {
    if (OnCmdMsg(nID, nCode)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}

// An entry found by FindMessageEntry is called through its member pointer; with none, OnSysCommand
// runs.
void CWnd::SendSysCommand(UINT nID, LPARAM lParam) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_SYSCOMMAND, 0);
    if (entry != nullptr) (this->*(entry->pfnSysCommand))(nID, lParam);
    else OnSysCommand(nID, lParam);
}

// Windows uses the low four bits of a system command itself, so they are masked off before
// comparing.
void CWnd::OnSysCommand(UINT nID, LPARAM) {
    // Closing a window is its Cancel.
    if ((nID & 0xFFF0u) == SC_CLOSE && m_hWnd != nullptr) OnCommand(IDCANCEL);
}

// ---------------------------------------------------------------------------
// CComboBox

int CComboBox::GetCount() const {
    const afx::Control* list = ListOf(*this);
    return list != nullptr ? Count(*list) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    const afx::Control* list = ListOf(*this);
    return list != nullptr ? afx::ControlState(*list) : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    afx::DialogModel* dialog = nullptr;
    afx::Control* list = ListOf(*this, &dialog);
    // -1 passes the check; any index from the count up gives CB_ERR and leaves the selection
    // unchanged.
    if (list == nullptr || nSelect < -1 || nSelect >= Count(*list)) return CB_ERR;
    return dialog->Select(*list, nSelect);
}

std::string CComboBox::GetLBText(int nIndex) const {
    const afx::Control* list = ListOf(*this);
    if (list == nullptr || nIndex < 0 || nIndex >= Count(*list)) return {};
    return list->entries[static_cast<std::size_t>(nIndex)];
}

int CComboBox::InsertString(int nIndex, const std::string& text) {
    afx::DialogModel* dialog = nullptr;
    afx::Control* list = ListOf(*this, &dialog);
    if (list == nullptr || nIndex > Count(*list)) return CB_ERR;
    // A negative index appends: with 3 entries, -1 inserts at 3. An index equal to the count also
    // appends, and one above the count gives CB_ERR.
    return dialog->InsertEntry(*list, nIndex < 0 ? Count(*list) : nIndex, text);
}

int CComboBox::DeleteString(int nIndex) {
    afx::DialogModel* dialog = nullptr;
    afx::Control* list = ListOf(*this, &dialog);
    if (list == nullptr || nIndex < 0 || nIndex >= Count(*list)) return CB_ERR;
    return dialog->DeleteEntry(*list, nIndex);
}

BOOL CComboBox::SetItemToolTip(int nIndex, const std::string& text) {
    afx::DialogModel* dialog = nullptr;
    afx::Control* list = ListOf(*this, &dialog);
    // Index checks are left to SetEntryTip.
    return list != nullptr && dialog->SetEntryTip(*list, nIndex, text) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Destroying the object also drops its dialog model and window.
CDialog::~CDialog() { DestroyDialogWindow(); }

// Any earlier window goes before a new one is made. An unknown template gives FALSE and leaves the
// result fields as they were. Once the template is found, the result is reset to -1, so a dialog
// that ends before anything sets a result reports -1.
BOOL CDialog::CreateDialogWindow(CWnd* pParentWnd) {
    DestroyDialogWindow();
    const trovik::resources::DialogTemplate* dialogTemplate =
        trovik::resources::FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (dialogTemplate == nullptr) return FALSE;
    m_bEnded = false;
    m_nModalResult = -1;
    // The window a new dialog window belongs to: the one given, else the
    // dialog's own parent, else the main window (unless it is the main
    // window).
    CWnd* parent = pParentWnd != nullptr ? pParentWnd : m_pParentWnd;
    if (parent == nullptr && AfxGetMainWnd() != this) parent = AfxGetMainWnd();
    m_pModel = std::make_unique<afx::DialogModel>(*this, *dialogTemplate);
    // If the model cannot make its window, it is dropped at once, so m_pModel is null after a
    // failure.
    if (!m_pModel->Create(parent != nullptr ? parent->m_hWnd : nullptr)) {
        DestroyDialogWindow();
        return FALSE;
    }
    return TRUE;
}

void CDialog::DestroyDialogWindow() { m_pModel.reset(); }

// RunModal returns after EndDialog. The result is the one EndDialog stored, read after the window
// is gone. On a failed creation the stored result is returned instead.
INT_PTR CDialog::DoModal() {
    if (!CreateDialogWindow(nullptr)) return m_nModalResult;
    m_pModel->RunModal();
    DestroyDialogWindow();
    return m_nModalResult;
}

// Modeless: the window is made, centred and shown, and the call returns. The object must outlive
// the window, because its destructor destroys that window.
BOOL CDialog::Create(CWnd* pParentWnd) {
    if (!CreateDialogWindow(pParentWnd)) return FALSE;
    CenterWindow();
    afx::ShowWindow(m_hWnd, true);
    return TRUE;
}

// The result is stored even when there is no window, so a dialog ended during creation keeps it.
// The backend is told only when there is a model and a window.
void CDialog::EndDialog(int nResult) {
    m_bEnded = true;
    m_nModalResult = nResult;
    if (m_pModel != nullptr && m_hWnd != nullptr) afx::EndModalDialog(*m_pModel, nResult);
}

// Lists are filled before data goes to the controls, so an exchange that selects a list entry
// finds it. Any failure ends the dialog with -1.
BOOL CDialog::OnInitDialog() {
    if (m_pModel == nullptr || !m_pModel->FillLists() || !UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK() {
    // A failed save leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
