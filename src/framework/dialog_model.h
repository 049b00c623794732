#pragma once

// The dialog model (framework-internal): one dialog window as the program
// sees it, whatever draws it. Its controls come from the template, by id
// and in template order, each with its kind and style, whether it is shown,
// a list's entries and their tips, the CWnd attached to it; it keeps the
// focus a failed check waits to give, names the controls for screen
// readers and routes commands, keys and menu choices to the CDialog. The
// backend's primitives (toolkit.h) do the drawing; the backend calls the
// event functions below.
//
// Where a new control kind goes: its kind in resources/resource_data.h,
// what data exchange takes of it in data_exchange.cpp (ControlOfKind), and
// in each backend one case where a control is made from the template and
// one in each primitive that reads or sets its value.

#include <cstddef>
#include <string>
#include <vector>

#include "framework/afxwin.h"
#include "resources/resource_data.h"

namespace afx {

struct Control {
    const trovik::resources::DialogControl* source;  // the template's: kind, style, text, place
    AfxWindowHandle handle = nullptr;
    bool shown = false;
    std::vector<std::string> entries;  // a list's, in the list's order
    std::vector<std::string> tips;     // one for each entry
    CWnd* attached = nullptr;          // by DDX_Control
    Control* label = nullptr;          // the static text that labels an edit box or list
    Control* group = nullptr;          // the group box that holds it
    std::string description;           // what screen readers say after its name

    int Id() const { return source->id; }
    trovik::resources::ControlKind Kind() const { return source->kind; }
    bool Has(std::uint32_t style) const { return (source->style & style) != 0; }
};

class DialogModel {
public:
    DialogModel(CDialog& owner, const trovik::resources::DialogTemplate& dialogTemplate);
    ~DialogModel();
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;

    // Makes the window and initialises it: the lists' entries, the names
    // and groups screen readers use, the owner's OnInitDialog, the focus on the first
    // tab stop. False when any of it failed.
    bool Create(AfxWindowHandle ownerWindow);

    CDialog& Owner() const { return *m_owner; }
    const trovik::resources::DialogTemplate& Template() const { return m_template; }
    AfxWindowHandle Window() const { return m_window; }
    void SetWindow(AfxWindowHandle window) { m_window = window; }
    std::vector<Control>& Controls() { return m_controls; }
    Control* Find(int id);
    // The program's main window has a taskbar button of its own.
    bool IsMainWindow() const;
    bool Modal() const { return m_modal; }
    bool Ended() const;

    // The open dialog whose window, or whose control, `handle` is.
    static DialogModel* OfWindow(AfxWindowHandle handle);
    static DialogModel* OfControl(AfxWindowHandle handle, Control** control = nullptr);

    // ---- What the program does with the controls

    void ShowControl(Control& control, bool shown);
    // What screen readers say after the control's name: a box's unit and
    // range.
    void Describe(Control& control, const std::string& description);
    // A failed check's control: focused now, or as soon as it is shown.
    void FocusFailedControl(Control& control);
    void ClearPendingFocus() { m_pendingFocus = nullptr; }
    void Attach(Control& control, CWnd& object);
    void Forget(const CWnd& object);
    // The radio buttons of the group that button `firstId` starts.
    std::vector<Control*> RadioGroup(int firstId);

    int InsertEntry(Control& list, int at, const std::string& text);
    int DeleteEntry(Control& list, int at);
    bool SetEntryTip(Control& list, int entry, const std::string& tip);
    int Select(Control& list, int entry);
    // The list's tip follows its selected entry.
    void ShowSelectedTip(Control& list);

    // Runs the dialog modally, as CDialog::DoModal.
    void RunModal();

    // ---- Events from the backend

    // A control's notification: a click (BN_CLICKED), a list about to drop
    // down (CBN_DROPDOWN).
    void Command(int id, UINT code = BN_CLICKED);
    // A key of the dialog's accelerator table, F1 among them: a system-menu
    // item's command runs as that item would.
    void Accelerator(UINT command);
    // A system-menu command; false when it is not one the program added,
    // and so the system's.
    bool SysCommand(UINT command, LPARAM lParam);
    // The close box, Alt+F4, Escape: the dialog's Cancel.
    void CloseRequested();
    void SelectionChanged(Control& list);
    // The user moved the focus to a control: an edit box or a list taking
    // it drops the wait of a failed check's control; buttons keep it, so
    // that a radio button that shows that control hands it the focus.
    void FocusEntered(Control& control);
    // The window went; the dialog's handles with it.
    void WindowGone();

    // The lists' entries from the template's initialisation data; false
    // when an entry names a control that is not a list.
    bool FillLists();

private:
    void NameControlsByLabels();
    void PlaceControlsInGroups();
    void FocusFirstTabStop();

    CDialog* m_owner;
    const trovik::resources::DialogTemplate& m_template;
    AfxWindowHandle m_window = nullptr;
    std::vector<Control> m_controls;  // template order
    Control* m_pendingFocus = nullptr;
    bool m_modal = false;
};

// The program is ending, asked by the system (a signal on Linux, the end
// of the Windows session): the work under way is stopped and waited for,
// boxes that would wait for a user go to the error stream, file dialogs
// answer "cancelled", and the program's loops end with `exitCode` as soon
// as no work is under way.
void BeginEnding(int exitCode);
bool ProgramEnding();
int EndingExitCode();
// The system asks whether the program may end and has not said yet
// whether it does: a run on the chip stops at once, and a box waits for
// the answer (a box shown to nobody would keep the program from ending).
void SystemAsksToEnd();
// Its answer: `ends` false when the session goes on after all. When it
// ends, this returns once the work under way has ended.
void SystemAnswered(bool ends);

// Called when work beside a progress box has ended.
void WorkEnded();
// Waits, without the windows' loop, until the work under way has ended.
void WaitForWork();

// A message box's text parted so that the box fits any screen: the first
// paragraphs while they fit in a box, and the rest as details that scroll;
// details are empty when the whole text fits.
struct MessageParts {
    std::string summary;
    std::string details;
};
MessageParts SplitLongMessage(const std::string& text);

// What tests put in place of message boxes and file dialogs
// (AfxSetMessageBoxHook, CFileDialog::SetHook); empty otherwise.
const AfxMessageBoxHook& MessageBoxHook();
const CFileDialog::Hook& FileDialogHook();

}  // namespace afx
