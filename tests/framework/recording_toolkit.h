#pragma once

// A toolkit for the dialog model's tests: no display, each window and
// control a record of what the model made of it. Tests act as the user
// would by changing a record and calling the model's events.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/toolkit.h"

namespace afx::testing {

struct FakeWindow {
    int id = 0;                 // a control's; 0 for a window
    std::string text;           // an edit box's
    int state = 0;              // a check, or a list's selection
    bool shown = false;
    bool enabled = true;
    std::vector<std::string> entries;
    std::vector<std::string> entryTips;
    std::string tip;
    int limit = -1;
    bool selectedAll = false;   // an edit box's text, when it took the focus
    std::string accessibleName;
    AfxWindowHandle labelledBy = nullptr;
    std::string accessibleDescription;
    AfxWindowHandle group = nullptr;  // the group box it was placed in
    int icon = 0;
    std::vector<CMenu::Item> menu;
};

struct ProgressRecord {
    std::string caption;
    std::vector<std::string> lines;  // the first, then each shown
    int value = 0;
    bool stopping = false;
    std::function<void()> stop;  // Stop, Escape or the close box
    bool open = true;
    // When the box changed (the toolkit's clock): its bar, its line.
    std::vector<std::int64_t> updated;
    std::vector<std::int64_t> lineChanged;
};

struct Toolkit {
    std::map<AfxWindowHandle, FakeWindow> windows;
    AfxWindowHandle focus = nullptr;
    AfxWindowHandle active = nullptr;
    std::vector<MessageBoxRequest> messages;
    std::deque<bool> answersYes;  // to the questions, in turn; Yes when none is left
    std::vector<FileRequest> fileRequests;
    std::deque<std::optional<std::string>> fileAnswers;  // nullopt: cancelled
    std::vector<std::string> helpShown;
    std::vector<ProgressRecord> progress;
    std::optional<int> quitCode;
    // Run when a modal dialog or box opens: what the user does there.
    std::function<void()> whenModal;

    FakeWindow& Of(AfxWindowHandle handle) { return windows.at(handle); }
    AfxWindowHandle NewHandle(int id);
    // Runs the tasks posted so far, as the windows' loop would.
    void RunTasks();

    // Posted tasks, from any thread.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    std::size_t tasksPosted = 0;
    // The windows' clock: it moves when a test moves it, and to the time a
    // delayed task was due when that task runs.
    std::atomic<std::int64_t> clockMs{0};
};

// The toolkit of the test that runs now; Reset gives a fresh one.
Toolkit& Current();
void Reset();

}  // namespace afx::testing
