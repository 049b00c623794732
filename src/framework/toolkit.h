#pragma once

// The primitives a backend gives the dialog model (framework-internal):
// each is a few calls of its toolkit, and none decides what a window does.
// The build links one backend: Qt (*_qt.cpp) or Win32 (*_win32.cpp); the
// model's tests link a recording one of their own. Texts are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/afxwin.h"

namespace afx {

// ---- The program and its loops

// Starts the toolkit, runs `program` and returns what it returns.
int RunToolkit(int argc, char* argv[], const std::function<int()>& program);
// The program's loop, until QuitLoops; returns the code given there.
int RunMessageLoop();
// Ends every loop that runs now, the modal ones too.
void QuitLoops(int exitCode);
// Runs the windows' loop until `done` holds after some event; false when
// the program quit meanwhile and no loop can run any more.
bool RunLoopUntil(const std::function<bool()>& done);
// Runs `task` on the windows' thread after `delayMs`; callable from any
// thread (with a delay, from the windows' thread only). It wakes
// RunLoopUntil.
void PostTask(std::function<void()> task, int delayMs = 0);
std::string ExecutablePath();
// The windows' clock, in milliseconds from some start: what PostTask's
// delays pass on.
std::int64_t MonotonicMilliseconds();

// ---- Windows

// The window in front among the program's, a modal one first; null for none.
AfxWindowHandle ActiveWindow();
// Returns whether it was shown before.
bool ShowWindow(AfxWindowHandle window, bool shown);
bool WindowEnabled(AfxWindowHandle window);
void EnableWindow(AfxWindowHandle window, bool enabled);
// Gives it the keys again, if it is shown.
void ActivateWindow(AfxWindowHandle window);
// Over its owner, else over the screen's work area (PlaceCentred).
void CenterWindow(AfxWindowHandle window);
void SetWindowIcon(AfxWindowHandle window, int iconId, bool big);
// The system menu as the program has it now: the window's own items, then
// these.
void SetSystemMenu(AfxWindowHandle window, const std::vector<CMenu::Item>& items);
void SetObjectName(AfxWindowHandle window, const std::string& name);

// ---- Dialogs from their templates

// Makes the dialog's window, hidden, and every control of its template
// (shown as the template says), setting the handles in `dialog`; events go
// to `dialog`. False when the window could not be made.
bool MakeDialogWindow(DialogModel& dialog, AfxWindowHandle owner);
void DestroyDialogWindow(DialogModel& dialog);
// Shows the dialog and runs it until EndModalDialog; the window behind
// takes no input meanwhile, and has the keys again afterwards.
void RunModalDialog(DialogModel& dialog);
// Ends RunModalDialog, or hides a dialog that runs beside others.
void EndModalDialog(DialogModel& dialog, int result);

// ---- Controls

// An edit box's text.
std::string ControlText(const Control& control);
void SetControlText(const Control& control, const std::string& text);
// A check box's or radio button's check (1 or 0); a list's selected entry
// (-1 for none).
int ControlState(const Control& control);
void SetControlState(const Control& control, int state);
void InsertListEntry(const Control& control, int at, const std::string& text);
void DeleteListEntry(const Control& control, int at);
// The tip of a list's entry, or (entry -1) the one the control shows now.
void SetTip(const Control& control, int entry, const std::string& tip);
// The characters an edit box takes from the keyboard.
void LimitText(const Control& control, int characters);
// Moves the focus there, an edit box's text all selected.
void FocusControl(const Control& control);
// What screen readers announce the control by, and the static text that
// labels it on the screen (null: none or none shown).
void SetAccessibleName(const Control& control, const std::string& name, const Control* label);
// What screen readers say after the control's name and role.
void SetAccessibleDescription(const Control& control, const std::string& description);
// The group box that holds the control (control.group): screen readers
// announce the control with the box's caption. Called once for each such
// control, in template order, before the dialog is shown; the control stays
// where it is on the screen, shown or hidden, in its place in the tab order.
void SetControlGroup(const Control& control, const Control& groupBox);

// ---- Boxes

struct MessageBoxRequest {
    AfxWindowHandle owner = nullptr;
    std::string title;
    std::string text;
    // Shown below the text in an area of a few lines that scrolls; none
    // when empty.
    std::string details;
    bool yesNo = false;  // Yes and No and the question mark; else OK and the exclamation mark
};
// Returns when it is answered: IDOK, IDYES or IDNO.
int ShowMessageBox(const MessageBoxRequest& request);

struct FileFilter {
    std::string name;                   // "Settings files (*.toml)"
    std::vector<std::string> patterns;  // "*.toml"
};
struct FileRequest {
    bool open = true;  // else save as
    AfxWindowHandle owner = nullptr;
    std::string folder;  // where it starts
    std::string fileName;
    std::string defaultExtension;  // without the dot
    std::vector<FileFilter> filters;
};
// The path chosen; nullopt when the user cancelled.
std::optional<std::string> ChooseFile(const FileRequest& request);

// The built-in help: the text in a window the user can scroll, with Close.
void ShowHelp(AfxWindowHandle owner, const std::string& title, const std::string& text);

// The box beside long work: a line of text, a bar and Stop. Made, shown
// and told about the work on the windows' thread.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual AfxWindowHandle Handle() const = 0;
    // How far the work has come; the line stays as it is when null.
    virtual void Update(int value, const std::string* line) = 0;
    // The stop was asked for: Stop greyed, and the line says so.
    virtual void ShowStopping(const std::string& line) = 0;
};
// Stop, Escape and the close box call `stop`; the box goes only with the
// object.
std::unique_ptr<ProgressWindow> MakeProgressWindow(AfxWindowHandle owner, const std::string& caption,
                                                   const std::string& firstLine, int maximum,
                                                   std::function<void()> stop);

// ---- What an edit box that takes only digits does with a key

inline constexpr char kDigitsOnlyTip[] = "Only digits can be typed here.";
// Whether it refuses a character typed: it says so (kDigitsOnlyTip) and
// beeps instead of refusing in silence. A key held with Ctrl or Alt is a
// command, not text; pasted text is not filtered, the data exchange's
// checks answer it.
bool RefusedByDigitsOnlyBox(char32_t typed, bool withCommandKey);

// ---- Placement, for the backends' CenterWindow

struct Rect {
    int left, top, width, height;
};
// Where a window of `width` x `height`, frame and all, goes: centred on the
// centre of its owner's frame (of the work area without an owner), and
// never beyond the screen's work area.
Rect PlaceCentred(int width, int height, int centreX, int centreY, const Rect& workArea);

}  // namespace afx
