// What the framework's classes do alike on every backend: the application
// object, the hooks tests set, command routing, the frame of data exchange
// and the dialog's own commands. Everything that draws or asks the system
// is the backend's (app.cpp, wnd.cpp, ... or their _win32 twins).

#include "framework/afxwin.h"
#include "framework/dialog_backend.h"
#include "resources/resource_data.h"

namespace {

// The one application object: each CWinApp constructor takes it over, and a destructor clears it
// only while it still points at that object, so destroying an older app leaves a newer one in
// place.
CWinApp* theOneApp = nullptr;
// Set by AfxSetMessageBoxHook and CFileDialog::SetHook, read back through afx::MessageBoxHook and
// afx::FileDialogHook.
AfxMessageBoxHook messageBoxHook;
CFileDialog::Hook fileDialogHook;

}  // namespace

namespace afx {

const AfxMessageBoxHook& MessageBoxHook() { return messageBoxHook; }
const CFileDialog::Hook& FileDialogHook() { return fileDialogHook; }

}  // namespace afx

// ---------------------------------------------------------------------------
// CWinApp

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() { theOneApp = this; }

CWinApp::~CWinApp() {
    if (theOneApp == this) theOneApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return theOneApp; }

CWnd* AfxGetMainWnd() { return theOneApp != nullptr ? theOneApp->m_pMainWnd : nullptr; }

// Returns the hook it replaces, so a caller such as a test can put it back afterwards.
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook) {
    AfxMessageBoxHook previous = std::move(messageBoxHook);
    messageBoxHook = std::move(hook);
    return previous;
}

// ---------------------------------------------------------------------------
// CFileDialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const std::string& defaultExtension, const std::string& fileName,
                         const std::string& filter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_filter(filter),
      m_pParent(pParentWnd) {}

CFileDialog::Hook CFileDialog::SetHook(Hook hook) {
    Hook previous = std::move(fileDialogHook);
    fileDialogHook = std::move(hook);
    return previous;
}

// ---------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // A control object that goes before its dialog's window leaves the
    // window's list of attached objects.
    if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd); dialog != nullptr && dialog->Handle() != m_hWnd)
        dialog->Forget(*this);
}

// Null when this window is no dialog window or has no control with that id. A CWnd attached by
// DDX_Control comes first; otherwise a CWnd kept per id in m_tempItems is made once, reused on
// later calls and pointed at the current control each time.
CWnd* CWnd::GetDlgItem(int nID) const {
    afx::DialogWindow* dialog = afx::DialogWindow::FromHandle(m_hWnd);
    const AfxWindowHandle control = dialog != nullptr ? dialog->Control(nID) : nullptr;
    if (control == nullptr) return nullptr;
    if (CWnd* attached = dialog->AttachedTo(control)) return attached;
    std::unique_ptr<CWnd>& item = m_tempItems[nID];
    if (!item) item = std::make_unique<CWnd>();
    item->m_hWnd = control;
    return item.get();
}

// A CUserException from PrepareCtrl or Fail ends the exchange with FALSE and leaves any deferred
// focus for the failed control in place. Only a save that succeeds clears it, so focus left over
// from an earlier failure does not move later.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    if (afx::DialogWindow* dialog = afx::DialogWindow::FromHandle(m_hWnd); dialog != nullptr && bSaveAndValidate)
        dialog->ClearPendingFocus();
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// The command goes first to this object's message map, then to the application's; FALSE when
// neither takes it or no application exists.
BOOL CWnd::OnCommand(UINT nID, UINT nCode) {
    if (OnCmdMsg(nID, nCode)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}

// The WM_SYSCOMMAND entry that FindMessageEntry finds is called when there is one, else
// OnSysCommand directly.
void CWnd::SendSysCommand(UINT nID, LPARAM lParam) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_SYSCOMMAND, 0);
    if (entry != nullptr) (this->*(entry->pfnSysCommand))(nID, lParam);
    else OnSysCommand(nID, lParam);
}

// ---------------------------------------------------------------------------
// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() { DestroyDialogWindow(); }

// Owner chosen in order: the argument, the parent given at construction, then the main window,
// except when this dialog is the main window, so it never owns itself.
CWnd* CDialog::OwnerForWindow(CWnd* pParentWnd) {
    CWnd* parent = pParentWnd != nullptr ? pParentWnd : m_pParentWnd;
    if (parent == nullptr && AfxGetMainWnd() != this) parent = AfxGetMainWnd();
    return parent;
}

// Lists are filled from the template's init entries before member values are written into the
// controls; a failure in either step ends the dialog with -1.
BOOL CDialog::OnInitDialog() {
    if (m_pWindow == nullptr ||
        !m_pWindow->FillLists(trovik::resources::FindDialogInit(static_cast<int>(m_nIDTemplate))) ||
        !UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

// A failed save or check leaves the dialog open, with the failed control focused by Fail.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// ---------------------------------------------------------------------------
// CDataExchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Remembers the control so that a later Fail focuses it; the edit flag is reset here and set again
// only by PrepareEditCtrl.
AfxWindowHandle CDataExchange::PrepareCtrl(int nIDC) {
    afx::DialogWindow* dialog = afx::DialogWindow::FromHandle(m_pDlgWnd->m_hWnd);
    const AfxWindowHandle control = dialog != nullptr ? dialog->Control(nIDC) : nullptr;
    if (control == nullptr) {
        // A program error, reported like a failed check so that the
        // exchange counts as failed.
        m_pLastControl = nullptr;
        AfxMessageBox("The window has no control " + std::to_string(nIDC) + " to exchange data with.");
        throw CUserException();
    }
    m_pLastControl = control;
    m_bEditLastControl = false;
    return control;
}

AfxWindowHandle CDataExchange::PrepareEditCtrl(int nIDC) {
    const AfxWindowHandle control = PrepareCtrl(nIDC);
    m_bEditLastControl = true;
    return control;
}

// Focuses the last prepared control, selecting its text when it was prepared as an edit, then
// throws to stop DoDataExchange. After a PrepareCtrl failure m_pLastControl is null, so only the
// throw happens.
void CDataExchange::Fail() {
    if (m_pLastControl != nullptr) {
        if (afx::DialogWindow* dialog = afx::DialogOf(m_pLastControl))
            dialog->FocusFailedControl(m_pLastControl, m_bEditLastControl);
    }
    throw CUserException();
}
