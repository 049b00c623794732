/*
 * Keeps the program's view of each open dialog and drives the backend's drawing primitives from
 * it. Each DialogModel adds itself to a process-wide list when it is built and removes itself when
 * it is destroyed; OfWindow and OfControl search that list to map backend handles back to a dialog
 * and a control. Create makes the window, then groups and names the controls for screen readers
 * before the owner's OnInitDialog runs. A list's entries and tips are parallel vectors that every
 * insert and delete changes together, and the shown tip is worked out again from the selection
 * after each change. The focus for a failed check on a hidden control waits in m_pendingFocus
 * until that control is shown or the user enters an edit box or a list.
 */
#include "framework/dialog_model.h"

#include <algorithm>
#include <cctype>

#include "framework/control_labels.h"
#include "framework/toolkit.h"

namespace afx {
namespace rs = trovik::resources;
using rs::ControlKind;

namespace {

// A function-local static, so the list exists before the first constructor uses it.
std::vector<DialogModel*>& OpenDialogs() {
    static std::vector<DialogModel*> dialogs;
    return dialogs;
}

// Below zero when a sorts before b, letter case aside.
int CompareNoCase(const std::string& a, const std::string& b) {
    // Example: "abc" against "ABD" mismatches at 'c' and 'D', giving 'c' - 'd' = -1.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) == lower(y); });
    // a ran out first: equal if b ran out too, otherwise a sorts first; "Ab" against "abc" gives
    // -1.
    if (ai == a.end()) return bi == b.end() ? 0 : -1;
    if (bi == b.end()) return 1;
    return lower(*ai) - lower(*bi);
}

bool InRange(const std::vector<std::string>& entries, int index) {
    // Negative indexes, such as the -1 of no selection, are out of range.
    return index >= 0 && static_cast<std::size_t>(index) < entries.size();
}

}  // namespace

DialogModel::DialogModel(CDialog& owner, const rs::DialogTemplate& dialogTemplate)
    : m_owner(&owner), m_template(dialogTemplate) {
    // label, group and m_pendingFocus point into m_controls, so it must not be resized once these
    // are set.
    m_controls.reserve(dialogTemplate.controls.size());
    for (const rs::DialogControl& source : dialogTemplate.controls) {
        Control control;
        // source points into the template, which the model also keeps by reference, so the
        // template must outlive the model.
        control.source = &source;
        control.shown = (source.style & rs::kVisible) != 0;
        m_controls.push_back(std::move(control));
    }
    OpenDialogs().push_back(this);
}

DialogModel::~DialogModel() {
    // Destroys a window that still exists, then WindowGone clears every attached CWnd's handle.
    // The model leaves the open list last.
    if (m_window != nullptr) DestroyDialogWindow(*this);
    WindowGone();
    auto& dialogs = OpenDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

bool DialogModel::Create(AfxWindowHandle ownerWindow) {
    // Fails unless MakeDialogWindow succeeds and leaves m_window set.
    if (!MakeDialogWindow(*this, ownerWindow) || m_window == nullptr) return false;
    m_owner->m_hWnd = m_window;
    // Labels must be linked before OnInitDialog, because ShowControl re-applies a control's name
    // only when its label is set.
    PlaceControlsInGroups();
    NameControlsByLabels();
    // OnInitDialog says FALSE when it has set the focus itself.
    const bool focusFirst = m_owner->OnInitDialog() != FALSE;
    // OnInitDialog may end the dialog or lose its window; Create then reports failure and does not
    // focus.
    if (Ended() || m_window == nullptr) return false;
    if (focusFirst) FocusFirstTabStop();
    return true;
}

// The first control with that id, in template order.
Control* DialogModel::Find(int id) {
    for (Control& control : m_controls)
        if (control.Id() == id) return &control;
    return nullptr;
}

bool DialogModel::IsMainWindow() const { return AfxGetMainWnd() == m_owner; }

bool DialogModel::Ended() const { return m_owner->m_bEnded; }

DialogModel* DialogModel::OfWindow(AfxWindowHandle handle) {
    if (handle == nullptr) return nullptr;
    for (DialogModel* dialog : OpenDialogs())
        if (dialog->m_window == handle) return dialog;
    return nullptr;
}

DialogModel* DialogModel::OfControl(AfxWindowHandle handle, Control** control) {
    if (handle == nullptr) return nullptr;
    // Scans every control of every open dialog, and also hands back the control through the out
    // parameter when one is given.
    for (DialogModel* dialog : OpenDialogs())
        for (Control& candidate : dialog->m_controls)
            if (candidate.handle == handle) {
                if (control != nullptr) *control = &candidate;
                return dialog;
            }
    return nullptr;
}

bool DialogModel::FillLists() {
    for (const rs::DialogInitEntry& entry : rs::FindDialogInit(m_template.id)) {
        Control* list = Find(entry.controlId);
        // Stops at the first entry that names a missing control or one that is not a drop-down
        // list; entries already inserted stay.
        if (list == nullptr || list->Kind() != ControlKind::DropDownList) return false;
        const std::string text(entry.text);
        // Unsorted lists append, keeping the data's order.
        auto at = list->entries.size();
        // A sorted list puts the entry before the first that sorts after it.
        if (list->Has(rs::kSorted))
            at = static_cast<std::size_t>(
                std::find_if(list->entries.begin(), list->entries.end(),
                             [&](const std::string& other) { return CompareNoCase(other, text) > 0; }) -
                list->entries.begin());
        InsertEntry(*list, static_cast<int>(at), text);
    }
    return true;
}

// Screen readers announce an edit box or a list by the static text that
// labels it (FindControlLabels); the label shown with it says so too, as
// both profiles' controls share their labels.
void DialogModel::NameControlsByLabels() {
    for (const ControlLabel& pair : FindControlLabels(m_template)) {
        // Template indexes are valid here because m_controls mirrors the template's order.
        Control& control = m_controls[pair.control];
        Control& label = m_controls[pair.label];
        control.label = &label;
        // A hidden control is named without its label object; ShowControl passes the label once
        // the control is shown.
        SetAccessibleName(control, LabelText(*label.source), control.shown ? &label : nullptr);
    }
}

// Screen readers announce a control with the group box around it
// (FindControlGroups); both profiles' controls lie in the same boxes.
void DialogModel::PlaceControlsInGroups() {
    for (const ControlGroup& pair : FindControlGroups(m_template)) {
        Control& control = m_controls[pair.control];
        control.group = &m_controls[pair.group];
        // The group pointer is kept on the control, and the backend is told the group too.
        SetControlGroup(control, *control.group);
    }
}

void DialogModel::FocusFirstTabStop() {
    // The first shown tab stop in template order; when there is none, the focus is left as it is.
    for (Control& control : m_controls)
        if (control.Has(rs::kTabStop) && control.shown) {
            FocusControl(control);
            return;
        }
}

void DialogModel::ShowControl(Control& control, bool shown) {
    control.shown = shown;
    // Hiding only records the state. Showing re-applies the name, now with the label, and gives
    // the control any focus a failed check was waiting to give it.
    if (!shown) return;
    if (control.label != nullptr) SetAccessibleName(control, LabelText(*control.label->source), control.label);
    if (&control == m_pendingFocus) {
        m_pendingFocus = nullptr;
        FocusControl(control);
    }
}

void DialogModel::Describe(Control& control, const std::string& description) {
    control.description = description;
    SetAccessibleDescription(control, description);
}

void DialogModel::FocusFailedControl(Control& control) {
    if (control.shown) {
        // Focusing a shown control also drops any earlier wait.
        m_pendingFocus = nullptr;
        FocusControl(control);
    } else {
        // A hidden control cannot hold the focus; it takes it as soon as it
        // is shown. Until then the focus stays where it was.
        m_pendingFocus = &control;
    }
}

void DialogModel::Attach(Control& control, CWnd& object) {
    // WindowGone later clears this handle, so the CWnd does not keep it after the window has gone.
    object.m_hWnd = control.handle;
    control.attached = &object;
}

void DialogModel::Forget(const CWnd& object) {
    // Only unlinks; the CWnd's m_hWnd is left as it is.
    for (Control& control : m_controls)
        if (control.attached == &object) control.attached = nullptr;
}

std::vector<Control*> DialogModel::RadioGroup(int firstId) {
    std::vector<Control*> group;
    auto it = std::find_if(m_controls.begin(), m_controls.end(), [&](const Control& c) { return c.Id() == firstId; });
    // Runs from firstId until the next control with the group style and keeps only radio buttons.
    // Example: radio 10 (group), radio 11, a static, radio 12, edit 13 (group), starting from 10,
    // gives 10, 11 and 12. An unknown id gives an empty group.
    for (; it != m_controls.end(); ++it) {
        if (it->Id() != firstId && it->Has(rs::kGroup)) break;
        if (it->Kind() == ControlKind::AutoRadioButton) group.push_back(&*it);
    }
    return group;
}

int DialogModel::InsertEntry(Control& list, int at, const std::string& text) {
    // at must lie between 0 and the entry count. The tips change in step, so each entry keeps a
    // tip slot, empty at first.
    list.entries.insert(list.entries.begin() + at, text);
    list.tips.insert(list.tips.begin() + at, std::string());
    InsertListEntry(list, at, text);
    return at;
}

int DialogModel::DeleteEntry(Control& list, int at) {
    // at must name an existing entry. The count left is returned, and the tip is refreshed because
    // the selection may have moved.
    list.entries.erase(list.entries.begin() + at);
    list.tips.erase(list.tips.begin() + at);
    DeleteListEntry(list, at);
    ShowSelectedTip(list);
    return static_cast<int>(list.entries.size());
}

bool DialogModel::SetEntryTip(Control& list, int entry, const std::string& tip) {
    // An entry out of range changes nothing and gives false.
    if (!InRange(list.entries, entry)) return false;
    list.tips[static_cast<std::size_t>(entry)] = tip;
    SetTip(list, entry, tip);
    ShowSelectedTip(list);
    return true;
}

int DialogModel::Select(Control& list, int entry) {
    // Returns the entry asked for, not one read back from the backend.
    SetControlState(list, entry);
    ShowSelectedTip(list);
    return entry;
}

void DialogModel::ShowSelectedTip(Control& list) {
    const int selected = ControlState(list);
    // SetTip gets entry -1 and the selected entry's tip, or an empty tip when nothing in range is
    // selected.
    SetTip(list, -1, InRange(list.tips, selected) ? list.tips[static_cast<std::size_t>(selected)] : std::string());
}

void DialogModel::RunModal() {
    // m_modal is true only while RunModalDialog runs.
    m_modal = true;
    CenterWindow(m_window);
    RunModalDialog(*this);
    m_modal = false;
}

void DialogModel::Command(int id, UINT code) { m_owner->OnCommand(static_cast<UINT>(id), code); }

void DialogModel::Accelerator(UINT command) {
    // A command that matches a system-menu item runs as that item; any other goes to OnCommand as
    // a click.
    if (SysCommand(command, 0)) return;
    Command(static_cast<int>(command));
}

bool DialogModel::SysCommand(UINT command, LPARAM lParam) {
    const CMenu* menu = m_owner->GetSystemMenu(FALSE);
    for (const CMenu::Item& item : menu->Items())
        if (!(item.nFlags & MF_SEPARATOR) && item.nID == (command & 0xFFF0u)) {
            m_owner->SendSysCommand(command, lParam);
            return true;
        }
    return false;
}

// Goes through OnCommand like a click on IDCANCEL.
void DialogModel::CloseRequested() { Command(IDCANCEL); }

void DialogModel::SelectionChanged(Control& list) { ShowSelectedTip(list); }

void DialogModel::FocusEntered(Control& control) {
    if (control.Kind() == ControlKind::Edit || control.Kind() == ControlKind::DropDownList) m_pendingFocus = nullptr;
}

void DialogModel::WindowGone() {
    for (Control& control : m_controls) {
        if (control.attached != nullptr) control.attached->m_hWnd = nullptr;
        control.attached = nullptr;
        control.handle = nullptr;
    }
    m_pendingFocus = nullptr;
    // The controls and the pending focus are reset on every call. Once both handles are null, a
    // repeat call leaves the owner's members alone.
    if (m_window == nullptr && m_owner->m_hWnd == nullptr) return;
    m_window = nullptr;
    m_owner->m_hWnd = nullptr;
    m_owner->m_tempItems.clear();
    m_owner->m_pSysMenu.reset();
}

}  // namespace afx
