// Dialog data exchange over the Win32 controls. The checks are the
// caller's, with the settings' own rules, so that the window and the
// command line agree.

#include "framework/framework_win32.h"
#include "text/single_byte_text.h"

namespace {

// Compares the window class name case-insensitively, against a 32-character buffer. Fail throws,
// so a return from here means the class matched.
HWND ControlOfClass(CDataExchange* pDX, HWND control, int nIDC, const wchar_t* className) {
    wchar_t name[32] = {};
    ::GetClassNameW(control, name, 32);
    if (::lstrcmpiW(name, className) != 0) {
        AfxMessageBox("Control " + std::to_string(nIDC) + " cannot exchange this kind of data.");
        pDX->Fail();
    }
    return control;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    const HWND edit = ControlOfClass(pDX, pDX->PrepareEditCtrl(nIDC), nIDC, WC_EDITW);
    if (pDX->m_bSaveAndValidate) {
        // One extra character for the terminator. The string is then cut to the count
        // GetWindowTextW actually copied, so no trailing zeros are left when fewer characters are
        // read.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        // Wide control text goes to UTF-8 first, then to the single-byte value.
        value = trovik::Latin1FromUtf8(afx::Utf8(text));
        return;
    }
    // Single-byte text: each byte is the Latin-1 character of its code.
    std::wstring text;
    // The cast through unsigned char turns a byte such as 0xE9 into U+00E9 rather than a
    // sign-extended negative value.
    for (char c : value) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    ::SetWindowTextW(edit, text.c_str());
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    const HWND button = ControlOfClass(pDX, pDX->PrepareCtrl(nIDC), nIDC, WC_BUTTONW);
    // Any state other than BST_CHECKED, the indeterminate one included, reads as 0.
    if (pDX->m_bSaveAndValidate) value = ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    else ::SendMessageW(button, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    const HWND first = pDX->PrepareCtrl(nIDC);
    // Here the class is not checked. The group comes from the dialog that owns the first button.
    // On save, value is the index of the last checked button, or -1 when none is checked.
    const std::vector<HWND> group = afx::DialogOf(first)->RadioGroup(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (::SendMessageW(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        ::SendMessageW(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    const HWND list = ControlOfClass(pDX, pDX->PrepareCtrl(nIDC), nIDC, WC_COMBOBOXW);
    if (pDX->m_bSaveAndValidate) {
        // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
        index = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
        return;
    }
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no selection notification, so the list's tip is set here, with entry -1
    // and an empty tip.
    afx::DialogOf(list)->SetListTip(list, -1, {});
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A CWnd that already has a handle is not attached again.
    if (rControl.m_hWnd != nullptr) return;
    const HWND control = pDX->PrepareCtrl(nIDC);
    afx::DialogOf(control)->Attach(rControl, control);
}

void DDV_MaxChars(CDataExchange* pDX, int nChars) {
    // Only when loading, and only to the control the preceding DDX call prepared.
    if (pDX->m_bSaveAndValidate || pDX->LastControl() == nullptr) return;
    ::SendMessageW(pDX->LastControl(), EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}
