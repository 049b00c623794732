// Dialog data exchange: values in and out of the controls. The checks are
// the caller's, with the settings' own rules, so that the window and the
// command line agree.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include "framework/afxwin.h"
#include "framework/dialog_window.h"

namespace {

template <class Widget>
Widget* ControlAs(CDataExchange* pDX, QWidget* control, int nIDC) {
    auto* widget = qobject_cast<Widget*>(control);
    if (widget == nullptr) {
        AfxMessageBox("Control " + std::to_string(nIDC) + " cannot exchange this kind of data.");
        pDX->Fail();
    }
    return widget;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    auto* edit = ControlAs<QLineEdit>(pDX, pDX->PrepareEditCtrl(nIDC), nIDC);
    if (pDX->m_bSaveAndValidate) value = afx::Latin1FromQString(edit->text());
    else edit->setText(afx::QStringFromLatin1(value));
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    auto* button = ControlAs<QAbstractButton>(pDX, pDX->PrepareCtrl(nIDC), nIDC);
    if (pDX->m_bSaveAndValidate) value = button->isChecked() ? 1 : 0;
    else button->setChecked(value == 1);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    pDX->PrepareCtrl(nIDC);
    const auto group = afx::DialogOf(pDX->LastControl())->RadioGroup(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        // An exclusive group refuses to clear its checked button; -1 clears all.
        QButtonGroup* buttons = group[i]->group();
        if (buttons != nullptr) buttons->setExclusive(false);
        group[i]->setChecked(static_cast<int>(i) == value);
        if (buttons != nullptr) buttons->setExclusive(true);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    auto* list = ControlAs<QComboBox>(pDX, pDX->PrepareCtrl(nIDC), nIDC);
    if (pDX->m_bSaveAndValidate) index = list->currentIndex();
    else list->setCurrentIndex(index);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd != nullptr) return;
    QWidget* control = pDX->PrepareCtrl(nIDC);
    afx::DialogOf(control)->Attach(rControl, control);
}

void DDV_MaxChars(CDataExchange* pDX, int nChars) {
    if (pDX->m_bSaveAndValidate) return;
    if (auto* edit = qobject_cast<QLineEdit*>(pDX->LastControl())) edit->setMaxLength(nChars);
}
