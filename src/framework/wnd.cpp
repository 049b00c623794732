// Command targets, windows, menus and dialogs.

#include <QComboBox>

#include "framework/afxwin.h"
#include "framework/dialog_window.h"
#include "framework/icons.h"
#include "resources/resource_data.h"

// ---------------------------------------------------------------------------
// CMenu

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const std::string& text) {
    // Here the item is only kept in m_items; no system menu is rebuilt.
    m_items.push_back({nFlags, nIDNewItem, text});
    return TRUE;
}

// ---------------------------------------------------------------------------
// CWnd

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_hWnd == nullptr) return FALSE;
    const BOOL wasVisible = !m_hWnd->isHidden();
    m_hWnd->setVisible(nCmdShow != SW_HIDE);
    // Only showing is reported to the dialog, and only for a control, not for the dialog window
    // itself.
    if (nCmdShow != SW_HIDE) {
        if (afx::DialogWindow* dialog = afx::DialogOf(m_hWnd); dialog != nullptr && dialog != m_hWnd)
            dialog->ControlShown(m_hWnd);
    }
    return wasVisible;
}

void CWnd::SetObjectName(const std::string& name) {
    if (m_hWnd != nullptr) m_hWnd->setObjectName(QString::fromStdString(name));
}

void CWnd::SetIcon(HICON hIcon, BOOL) {
    // Qt keeps one icon with all its sizes for both uses.
    if (m_hWnd != nullptr && hIcon != nullptr) m_hWnd->setWindowIcon(afx::IconToQIcon(hIcon));
}

// bRevert drops the kept menu. A new menu always starts with the Close item, so reverting leaves
// only that item.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    if (bRevert) m_pSysMenu.reset();
    if (!m_pSysMenu) {
        m_pSysMenu = std::make_unique<CMenu>();
        // The stand-in for the system menu starts with what the window
        // manager's offers for a dialog.
        m_pSysMenu->m_items.push_back({MF_STRING, SC_CLOSE, "&Close\tAlt+F4"});
    }
    m_pSysMenu->m_owner = m_hWnd;
    return m_pSysMenu.get();
}

void CWnd::CenterWindow() {
    // A window with no parent widget passes null to CenterOver.
    if (m_hWnd != nullptr) afx::CenterOver(m_hWnd, m_hWnd->parentWidget());
}

void CWnd::OnSysCommand(UINT nID, LPARAM) {
    // Close goes through the widget's close(), not through OnCommand(IDCANCEL).
    if ((nID & 0xFFF0u) == SC_CLOSE && m_hWnd != nullptr) m_hWnd->close();
}

// ---------------------------------------------------------------------------
// CComboBox

namespace {
// Null when the window is not a QComboBox, so each method answers CB_ERR or FALSE.
QComboBox* ListOf(const CWnd& wnd) { return qobject_cast<QComboBox*>(wnd.m_hWnd); }
}  // namespace

int CComboBox::GetCount() const {
    QComboBox* list = ListOf(*this);
    return list != nullptr ? list->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    QComboBox* list = ListOf(*this);
    return list != nullptr ? list->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    QComboBox* list = ListOf(*this);
    if (list == nullptr || nSelect < -1 || nSelect >= list->count()) return CB_ERR;
    list->setCurrentIndex(nSelect);
    return nSelect;
}

std::string CComboBox::GetLBText(int nIndex) const {
    QComboBox* list = ListOf(*this);
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return {};
    return list->itemText(nIndex).toStdString();
}

int CComboBox::InsertString(int nIndex, const std::string& text) {
    QComboBox* list = ListOf(*this);
    if (list == nullptr || nIndex > list->count()) return CB_ERR;
    // A negative index appends at the current count.
    const int at = nIndex < 0 ? list->count() : nIndex;
    list->insertItem(at, afx::QStringFromUtf8(text));
    return at;
}

int CComboBox::DeleteString(int nIndex) {
    QComboBox* list = ListOf(*this);
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return CB_ERR;
    list->removeItem(nIndex);
    // Returns the number of entries left: 2 after deleting one of 3.
    return list->count();
}

BOOL CComboBox::SetItemToolTip(int nIndex, const std::string& text) {
    auto* list = qobject_cast<QComboBox*>(m_hWnd);
    if (list == nullptr || nIndex < 0 || nIndex >= list->count()) return FALSE;
    list->setItemData(nIndex, afx::QStringFromUtf8(text), Qt::ToolTipRole);
    // The connection is made once per combo box and is marked by a dynamic property, so the
    // widget's tooltip follows the selected entry's tip.
    if (!list->property("afxTipFollowsSelection").toBool()) {
        list->setProperty("afxTipFollowsSelection", true);
        QObject::connect(list, &QComboBox::currentIndexChanged, list,
                         [list] { list->setToolTip(list->currentData(Qt::ToolTipRole).toString()); });
    }
    // The tip is also copied now, for the entry already selected.
    list->setToolTip(list->currentData(Qt::ToolTipRole).toString());
    return TRUE;
}

// ---------------------------------------------------------------------------
// CDialog

BOOL CDialog::CreateDialogWindow(CWnd* pParentWnd) {
    DestroyDialogWindow();
    const trovik::resources::DialogTemplate* dialogTemplate =
        trovik::resources::FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (dialogTemplate == nullptr) return FALSE;
    CWnd* parent = OwnerForWindow(pParentWnd);
    QWidget* parentWidget = parent != nullptr ? parent->m_hWnd : nullptr;
    m_pWindow = new afx::DialogWindow(*this, *dialogTemplate, parentWidget);
    // m_hWnd points at the new window at once, so GetDlgItem works from OnInitDialog on.
    m_hWnd = m_pWindow;
    m_bEnded = false;
    m_nModalResult = -1;
    return TRUE;
}

// Focus goes to the first tab stop only when OnInitDialog returned TRUE and did not end the
// dialog. The result is false if the dialog ended or its window is gone.
BOOL CDialog::InitDialogWindow() {
    if (OnInitDialog() && !m_bEnded && m_pWindow != nullptr) m_pWindow->FocusFirstTabStop();
    return !m_bEnded && m_pWindow != nullptr;
}

// The pointers are cleared in WindowDestroyed, not here.
void CDialog::DestroyDialogWindow() { delete m_pWindow; }

void CDialog::WindowDestroyed() {
    m_pWindow = nullptr;
    m_hWnd = nullptr;
    m_tempItems.clear();
    m_pSysMenu.reset();
}

INT_PTR CDialog::DoModal() {
    if (!CreateDialogWindow(nullptr)) return -1;
    INT_PTR result = m_nModalResult;
    if (InitDialogWindow()) {
        CenterWindow();
        // Application modality blocks input to every other window while the dialog runs.
        m_pWindow->setWindowModality(Qt::ApplicationModal);
        QPointer<afx::DialogWindow> window(m_pWindow);
        const int code = afx::ExecModal(*window);
        // The window may be deleted while the modal loop runs. The QPointer then reads null, and
        // the result stored by EndDialog is used instead of the loop's code.
        result = window != nullptr ? code : m_nModalResult;
    } else {
        result = m_nModalResult;
    }
    DestroyDialogWindow();
    return result;
}

BOOL CDialog::Create(CWnd* pParentWnd) {
    if (!CreateDialogWindow(pParentWnd)) return FALSE;
    if (!InitDialogWindow()) {
        DestroyDialogWindow();
        return FALSE;
    }
    CenterWindow();
    m_pWindow->show();
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_bEnded = true;
    m_nModalResult = nResult;
    // done ends the modal loop with the result. Without a window, only the result and the flag are
    // kept, and InitDialogWindow reads the flag.
    if (m_pWindow != nullptr) m_pWindow->done(nResult);
}

