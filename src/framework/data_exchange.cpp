// Dialog data exchange: values in and out of the controls. The checks are
// the caller's, with the settings' own rules, so that the window and the
// command line agree.

#include "framework/dialog_model.h"
#include "framework/toolkit.h"
#include "text/single_byte_text.h"

using trovik::resources::ControlKind;

namespace {

// The control, if it is of one of those kinds; else the exchange fails.
afx::Control& ControlOfKind(CDataExchange* pDX, int nIDC, std::initializer_list<ControlKind> kinds) {
    // PrepareCtrl throws when the control is missing, so the message below is reached only for a
    // control of the wrong kind. Fail always throws, so this function never returns without a
    // control.
    afx::Control& control = pDX->PrepareCtrl(nIDC);
    for (ControlKind kind : kinds)
        if (control.Kind() == kind) return control;
    AfxMessageBox("Control " + std::to_string(nIDC) + " cannot exchange this kind of data.");
    pDX->Fail();
}

// Used only after PrepareCtrl has succeeded, which has already found a dialog for this window, so
// the result is not checked for null.
afx::DialogModel& DialogOf(CDataExchange* pDX) { return *afx::DialogModel::OfWindow(pDX->m_pDlgWnd->m_hWnd); }

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Records the control as the last one prepared; Fail focuses it and DDV_MaxChars limits it. A
// missing control, or one without a window handle, clears that record and throws CUserException,
// which aborts the whole exchange.
afx::Control& CDataExchange::PrepareCtrl(int nIDC) {
    afx::DialogModel* dialog = afx::DialogModel::OfWindow(m_pDlgWnd->m_hWnd);
    afx::Control* control = dialog != nullptr ? dialog->Find(nIDC) : nullptr;
    if (control == nullptr || control->handle == nullptr) {
        // A program error, reported like a failed check so that the
        // exchange counts as failed.
        m_pLastControl = nullptr;
        AfxMessageBox("The window has no control " + std::to_string(nIDC) + " to exchange data with.");
        throw CUserException();
    }
    m_pLastControl = control;
    return *control;
}

void CDataExchange::Fail() {
    // Focuses the last prepared control, or has it wait for the focus until it is shown, before
    // throwing to abort the exchange.
    if (m_pLastControl != nullptr) DialogOf(this).FocusFailedControl(*m_pLastControl);
    throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    const afx::Control& edit = ControlOfKind(pDX, nIDC, {ControlKind::Edit});
    // The control holds UTF-8 and the value is single-byte Latin-1, so the text is converted in
    // each direction.
    if (pDX->m_bSaveAndValidate) value = trovik::Latin1FromUtf8(afx::ControlText(edit));
    else afx::SetControlText(edit, trovik::Utf8FromLatin1(value));
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    const afx::Control& button =
        ControlOfKind(pDX, nIDC, {ControlKind::AutoCheckBox, ControlKind::AutoRadioButton});
    // Only state 1 counts as checked. Any other control state, and any stored value other than 1,
    // becomes unchecked.
    if (pDX->m_bSaveAndValidate) value = afx::ControlState(button) == 1 ? 1 : 0;
    else afx::SetControlState(button, value == 1 ? 1 : 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    ControlOfKind(pDX, nIDC, {ControlKind::AutoRadioButton});
    // nIDC must be the group's first button. On save, value becomes the index of the checked
    // button within the group, or -1 when none is checked; if several are checked, the last one
    // wins. On load, an index outside the group unchecks every button.
    const std::vector<afx::Control*> group = DialogOf(pDX).RadioGroup(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (afx::ControlState(*group[i]) == 1) value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i) afx::SetControlState(*group[i], static_cast<int>(i) == value ? 1 : 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    afx::Control& list = ControlOfKind(pDX, nIDC, {ControlKind::DropDownList});
    // Loading goes through Select, so the list's tip follows the new selection.
    if (pDX->m_bSaveAndValidate) index = afx::ControlState(list);
    else DialogOf(pDX).Select(list, index);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A CWnd that already has a handle is left alone, so calling this on every exchange attaches
    // it only once.
    if (rControl.m_hWnd != nullptr) return;
    afx::Control& control = pDX->PrepareCtrl(nIDC);
    DialogOf(pDX).Attach(control, rControl);
}

void DDV_MaxChars(CDataExchange* pDX, int nChars) {
    // Acts only when loading, and only on the control prepared by the DDX call just before it, so
    // it must follow that call.
    if (pDX->m_bSaveAndValidate || pDX->LastControl() == nullptr) return;
    afx::LimitText(*pDX->LastControl(), nChars);
}
