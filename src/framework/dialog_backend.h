#pragma once

// The build's dialog window, afx::DialogWindow, for the code both backends
// share (framework-internal): Qt widgets, or Win32 with TROVIK_FRAMEWORK_WIN32.
// Either has FromHandle, Handle, Control, AttachedTo, Forget, ControlShown,
// FocusFailedControl and ClearPendingFocus, and afx::DialogOf finds the
// dialog a control belongs to.

#ifdef TROVIK_FRAMEWORK_WIN32
#include "framework/framework_win32.h"
#else
#include "framework/dialog_window.h"
#endif

#include <functional>

namespace afx {

// What tests put in place of message boxes and file dialogs
// (AfxSetMessageBoxHook, CFileDialog::SetHook); empty otherwise.
const AfxMessageBoxHook& MessageBoxHook();
const CFileDialog::Hook& FileDialogHook();

}  // namespace afx
