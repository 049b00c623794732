/*
 * Gives the framework's toolkit functions an in-memory body for tests: every call reads or writes
 * a record in the toolkit that Current returns, and windows and controls are FakeWindow entries
 * keyed by made-up handles. Posted tasks go into a mutex-guarded queue. RunTasks or RunLoopUntil
 * drains that queue, a modal dialog runs that loop until the model says it ended, and delays move
 * a fake clock instead of waiting. Message boxes and file choosers record each request and answer
 * from queues a test fills beforehand. Progress windows append a ProgressRecord, and the object
 * handed back writes to it by index.
 */
#include "recording_toolkit.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "framework/dialog_model.h"

namespace afx {
namespace testing {

namespace {
// The toolkit sits behind a pointer at file scope so Reset can swap the whole record at once. A
// reference taken from Current before a Reset points at the toolkit that Reset destroyed.
std::unique_ptr<Toolkit> current = std::make_unique<Toolkit>();
}  // namespace

Toolkit& Current() { return *current; }

void Reset() { current = std::make_unique<Toolkit>(); }

AfxWindowHandle Toolkit::NewHandle(int id) {
    // Static, so one counter serves every toolkit and keeps rising across Reset. Handles start at
    // 0x1010 and are 0x10 apart, so none repeats within a run, and operator[] creates the window's
    // entry.
    static std::uintptr_t next = 0x1000;
    next += 0x10;
    const auto handle = reinterpret_cast<AfxWindowHandle>(next);
    windows[handle].id = id;
    return handle;
}

void Toolkit::RunTasks() {
    // Each task is moved out under the lock and run after the lock is released, so a task may post
    // more. Those run in the same call, which returns only once the queue is empty.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
}

}  // namespace testing

using testing::Current;

int RunToolkit(int, char*[], const std::function<int()>& program) { return program(); }
int RunMessageLoop() { return Current().quitCode.value_or(0); }
void QuitLoops(int exitCode) { Current().quitCode = exitCode; }

bool RunLoopUntil(const std::function<bool()>& done) {
    testing::Toolkit& toolkit = Current();
    // done is checked before every wait, so a condition that already holds returns without running
    // anything. Otherwise this blocks until a task is posted, runs exactly one, and checks again.
    while (!done()) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(toolkit.mutex);
            toolkit.posted.wait(lock, [&] { return !toolkit.tasks.empty(); });
            task = std::move(toolkit.tasks.front());
            toolkit.tasks.pop_front();
        }
        task();
    }
    return true;
}

// Delays pass at once: a delayed task sets the clock to when it was due.
void PostTask(std::function<void()> task, int delayMs) {
    testing::Toolkit& toolkit = Current();
    if (delayMs > 0)
        task = [task = std::move(task), due = toolkit.clockMs.load() + delayMs, &toolkit] {
            std::int64_t now = toolkit.clockMs.load();
            while (now < due && !toolkit.clockMs.compare_exchange_weak(now, due)) {
            }
            task();
        };
    {
        std::lock_guard<std::mutex> lock(toolkit.mutex);
        toolkit.tasks.push_back(std::move(task));
        // tasksPosted only counts up, so a test can see that something was posted even after the
        // queue has been drained.
        ++toolkit.tasksPosted;
    }
    toolkit.posted.notify_all();
}

std::int64_t MonotonicMilliseconds() { return Current().clockMs.load(); }

std::string ExecutablePath() { return "/opt/trovik/bin/trovik.exe"; }

AfxWindowHandle ActiveWindow() { return Current().active; }

bool ShowWindow(AfxWindowHandle window, bool shown) {
    // Returns the visibility the window had before the call.
    const bool was = Current().Of(window).shown;
    Current().Of(window).shown = shown;
    return was;
}

bool WindowEnabled(AfxWindowHandle window) { return Current().Of(window).enabled; }
void EnableWindow(AfxWindowHandle window, bool enabled) { Current().Of(window).enabled = enabled; }

void ActivateWindow(AfxWindowHandle window) {
    // A null or hidden window leaves the active window as it was.
    if (window != nullptr && Current().Of(window).shown) Current().active = window;
}

void CenterWindow(AfxWindowHandle) {}
void SetWindowIcon(AfxWindowHandle window, int iconId, bool) { Current().Of(window).icon = iconId; }

void SetSystemMenu(AfxWindowHandle window, const std::vector<CMenu::Item>& items) {
    Current().Of(window).menu = items;
}

void SetObjectName(AfxWindowHandle, const std::string&) {}

bool MakeDialogWindow(DialogModel& dialog, AfxWindowHandle) {
    // The dialog's own window is recorded with id 0. Each control gets a handle carrying its Id
    // and starts shown or hidden as the model says.
    dialog.SetWindow(Current().NewHandle(0));
    for (Control& control : dialog.Controls()) {
        control.handle = Current().NewHandle(control.Id());
        Current().Of(control.handle).shown = control.shown;
    }
    return true;
}

void DestroyDialogWindow(DialogModel& dialog) {
    // Control records are erased first, then the dialog's, and WindowGone tells the model its
    // handles no longer exist.
    for (const Control& control : dialog.Controls()) Current().windows.erase(control.handle);
    Current().windows.erase(dialog.Window());
    dialog.WindowGone();
}

void RunModalDialog(DialogModel& dialog) {
    Current().Of(dialog.Window()).shown = true;
    Current().active = dialog.Window();
    // whenModal is cleared before it is called, so it runs once for this dialog, and the callback
    // may set a new one for the next modal dialog or box it opens.
    if (Current().whenModal) std::exchange(Current().whenModal, nullptr)();
    // Posted tasks run here as the dialog's loop until the model reports the dialog ended.
    RunLoopUntil([&] { return dialog.Ended(); });
}

void EndModalDialog(DialogModel& dialog, int) {
    Current().Of(dialog.Window()).shown = false;
    // An empty task wakes a waiting RunLoopUntil so it checks Ended again. A modeless dialog has
    // no such loop to wake.
    if (dialog.Modal()) PostTask([] {});
}

std::string ControlText(const Control& control) { return Current().Of(control.handle).text; }
void SetControlText(const Control& control, const std::string& text) { Current().Of(control.handle).text = text; }
int ControlState(const Control& control) { return Current().Of(control.handle).state; }
void SetControlState(const Control& control, int state) { Current().Of(control.handle).state = state; }

void InsertListEntry(const Control& control, int at, const std::string& text) {
    testing::FakeWindow& list = Current().Of(control.handle);
    // entryTips is kept parallel to entries, each new entry with an empty tip, so SetTip addresses
    // entries by the same index.
    list.entries.insert(list.entries.begin() + at, text);
    list.entryTips.insert(list.entryTips.begin() + at, std::string());
}

void DeleteListEntry(const Control& control, int at) {
    testing::FakeWindow& list = Current().Of(control.handle);
    list.entries.erase(list.entries.begin() + at);
    list.entryTips.erase(list.entryTips.begin() + at);
}

void SetTip(const Control& control, int entry, const std::string& tip) {
    testing::FakeWindow& window = Current().Of(control.handle);
    // A negative entry sets the control's own tip. Otherwise at throws for an index past the
    // entries.
    if (entry < 0) window.tip = tip;
    else window.entryTips.at(static_cast<std::size_t>(entry)) = tip;
}

void LimitText(const Control& control, int characters) { Current().Of(control.handle).limit = characters; }

void FocusControl(const Control& control) {
    Current().focus = control.handle;
    // Only an edit box records its text as selected; focusing any other kind clears the flag.
    Current().Of(control.handle).selectedAll = control.Kind() == trovik::resources::ControlKind::Edit;
}

void SetAccessibleName(const Control& control, const std::string& name, const Control* label) {
    Current().Of(control.handle).accessibleName = name;
    // Without a label, any earlier labelledBy is cleared.
    Current().Of(control.handle).labelledBy = label != nullptr ? label->handle : nullptr;
}

void SetAccessibleDescription(const Control& control, const std::string& description) {
    Current().Of(control.handle).accessibleDescription = description;
}

void SetControlGroup(const Control& control, const Control& groupBox) {
    Current().Of(control.handle).group = groupBox.handle;
}

int ShowMessageBox(const MessageBoxRequest& request) {
    Current().messages.push_back(request);
    // Only yes/no questions draw from answersYes, one answer per question in turn, and an empty
    // queue answers Yes. Every other box returns IDOK.
    if (!request.yesNo) return IDOK;
    const bool yes = Current().answersYes.empty() || Current().answersYes.front();
    if (!Current().answersYes.empty()) Current().answersYes.pop_front();
    return yes ? IDYES : IDNO;
}

std::optional<std::string> ChooseFile(const FileRequest& request) {
    Current().fileRequests.push_back(request);
    // With no answer queued, the chooser acts as cancelled, the same as a queued nullopt. The
    // request is recorded either way.
    if (Current().fileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = Current().fileAnswers.front();
    Current().fileAnswers.pop_front();
    return answer;
}

void ShowHelp(AfxWindowHandle, const std::string& title, const std::string& text) {
    Current().helpShown.push_back(title + ": " + text);
}

namespace {

class RecordedProgress : public ProgressWindow {
public:
    // Holds an index into Current().progress rather than a reference, since a later
    // MakeProgressWindow push_back may move the records.
    explicit RecordedProgress(std::size_t index) : m_index(index), m_handle(Current().NewHandle(0)) {}
    // The record outlives the window, so tests can still see that it was closed.
    ~RecordedProgress() override { Record().open = false; }
    AfxWindowHandle Handle() const override { return m_handle; }
    void Update(int value, const std::string* line) override {
        Record().value = value;
        Record().updated.push_back(Current().clockMs.load());
        // A null line means only the bar moved: updated gets the clock time, while lines and
        // lineChanged stay as they were.
        if (line == nullptr) return;
        Record().lines.push_back(*line);
        Record().lineChanged.push_back(Current().clockMs.load());
    }
    void ShowStopping(const std::string& line) override {
        Record().stopping = true;
        Record().lines.push_back(line);
    }

private:
    testing::ProgressRecord& Record() const { return Current().progress.at(m_index); }
    std::size_t m_index;
    AfxWindowHandle m_handle;
};

}  // namespace

std::unique_ptr<ProgressWindow> MakeProgressWindow(AfxWindowHandle, const std::string& caption,
                                                   const std::string& firstLine, int, std::function<void()> stop) {
    // Fields in ProgressRecord's order: caption, lines starting with the first line, value 0, not
    // stopping, the stop callback, open, then two empty time lists.
    Current().progress.push_back({caption, {firstLine}, 0, false, std::move(stop), true, {}, {}});
    return std::make_unique<RecordedProgress>(Current().progress.size() - 1);
}

}  // namespace afx
