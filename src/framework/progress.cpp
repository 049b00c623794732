// Long work beside a progress box: the work on a thread of its own, its
// progress carried to the box, stop requests, and the way out, the same
// on every backend.

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/afxprogress.h"
#include "framework/dialog_model.h"
#include "framework/toolkit.h"

namespace {

constexpr char kStopping[] = "Stopping...";

// How often the box changes. The bar moves a few times a second; the line,
// which is also what screen readers announce the bar by, at most about
// once a second, so that they can speak each one before the next comes.
constexpr std::int64_t kValueEveryMs = 250;
constexpr std::int64_t kLineEveryMs = 1000;

// The work under way and its box. Tasks posted for it hold it, so that one
// that comes after the work has ended finds the box gone.
struct Work : CProgressSink {
    std::unique_ptr<afx::ProgressWindow> box;
    std::atomic<bool> stopRequested{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // The latest progress, not yet shown; a task to show it is on its way
    // while `posted`: a fast worker gets one task at a time, not thousands.
    int value = 0;
    std::string line;
    bool posted = false;
    std::weak_ptr<Work> self;
    // The windows' thread's own: what the box shows and when it may change.
    std::string shownLine;
    std::int64_t valueDue = 0;
    std::int64_t lineDue = 0;

    void SetProgress(int newValue, const std::string& newLine) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            value = newValue;
            line = newLine;
            if (posted) return;
            posted = true;
        }
        afx::PostTask([work = self.lock()] { work->ShowProgress(); });
    }

    bool StopRequested() const override { return stopRequested.load(); }

    void ShowProgress() {
        if (box == nullptr) return;
        const std::int64_t now = afx::MonotonicMilliseconds();
        if (now < valueDue) {
            // Too soon: shown when due, whatever has come by then.
            afx::PostTask([work = self.lock()] { work->ShowProgress(); }, static_cast<int>(valueDue - now));
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        posted = false;
        const int shownValue = value;
        const std::string newLine = line;
        lock.unlock();
        // After a stop request the line says so until the work has ended.
        const bool lineChanged = !stopRequested.load() && newLine != shownLine;
        const bool lineNow = lineChanged && now >= lineDue;
        box->Update(shownValue, lineNow ? &newLine : nullptr);
        valueDue = now + kValueEveryMs;
        if (lineNow) {
            shownLine = newLine;
            lineDue = now + kLineEveryMs;
        } else if (lineChanged) {
            // The latest line is shown when due, even if the work says
            // nothing more meanwhile.
            lock.lock();
            if (posted) return;
            posted = true;
            lock.unlock();
            afx::PostTask([work = self.lock()] { work->ShowProgress(); }, static_cast<int>(lineDue - now));
        }
    }

    void RequestStop() {
        if (stopRequested.exchange(true)) return;
        if (box != nullptr) box->ShowStopping(kStopping);
    }

    void Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        afx::PostTask([] {});  // wakes the loop that waits for it
    }

    bool Done() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

std::shared_ptr<Work> running;

}  // namespace

void AfxRunWithProgress(const std::string& caption, const std::string& firstLine, int maximum,
                        const std::function<void(CProgressSink&)>& work, CWnd* pOwner) {
    AfxWindowHandle owner = pOwner != nullptr ? pOwner->m_hWnd : afx::ActiveWindow();
    if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = AfxGetMainWnd()->m_hWnd;
    AfxWindowHandle previous = afx::ActiveWindow();
    if (previous == nullptr) previous = owner;
    // Not modal: a modal box would keep the window behind it from hearing
    // that the user closes it. That window takes no input meanwhile.
    const bool disable = owner != nullptr && afx::WindowEnabled(owner);
    if (disable) afx::EnableWindow(owner, false);

    auto state = std::make_shared<Work>();
    state->self = state;
    state->shownLine = firstLine;
    state->box = afx::MakeProgressWindow(owner, caption, firstLine, maximum,
                                         [weak = std::weak_ptr<Work>(state)] {
                                             if (auto shared = weak.lock()) shared->RequestStop();
                                         });
    running = state;
    if (afx::ProgramEnding()) state->RequestStop();
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(*state);
        } catch (...) {
            failure = std::current_exception();
        }
        state->Finish();
    });
    // A loop of its own, even when the program is ending: the work must end
    // before anything else does. A program that quits meanwhile still waits
    // for it.
    if (!afx::RunLoopUntil([&] { return state->Done(); })) state->RequestStop();
    worker.join();
    running.reset();
    state->box.reset();
    if (disable) afx::EnableWindow(owner, true);
    afx::ActivateWindow(previous);
    afx::WorkEnded();
    if (failure) std::rethrow_exception(failure);
}

bool AfxStopRunningWork() {
    if (running == nullptr) return false;
    running->RequestStop();
    return true;
}

void afx::WaitForWork() {
    if (running == nullptr) return;
    std::unique_lock<std::mutex> lock(running->mutex);
    running->ended.wait(lock, [work = running.get()] { return work->done; });
}
