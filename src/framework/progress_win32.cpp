// Work on its own thread beside a progress box: a modeless dialog that the
// work tells how far it has come by posted messages.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "framework/framework_win32.h"

namespace {

constexpr int kLineId = 100;
constexpr int kBarId = 101;
constexpr UINT kProgressMessage = WM_APP + 1;  // the work has come further
constexpr UINT kDoneMessage = WM_APP + 2;      // the work has ended

class ProgressBox : public CProgressSink {
public:
    ProgressBox(const std::string& caption, const std::string& firstLine, int maximum, HWND owner) {
        // Wide enough for a line of about 56 characters, and three lines of
        // room: a long run's first line says how long it takes, later lines
        // how long is left, and a wider font wraps them sooner. Stop at the
        // right.
        afx::DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0,
                                           236, 70, afx::Wide(caption), 8, afx::kDialogFont);
        builder.Add(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 7, 222, 26, kLineId, 0x0082,
                    afx::Wide(firstLine));
        builder.Add(WS_CHILD | WS_VISIBLE, 0, 7, 35, 222, 10, kBarId, PROGRESS_CLASSW, L"");
        // Not a tab stop and not the default button: Enter, pressed once too
        // often, must not stop a run; Escape and the close box do.
        builder.Add(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 179, 50, 50, 14, IDCANCEL, 0x0080, L"Stop");
        m_hwnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), owner, &Procedure,
                                              reinterpret_cast<LPARAM>(this));
        if (m_hwnd != nullptr)
            ::SendDlgItemMessageW(m_hwnd, kBarId, PBM_SETRANGE32, 0, static_cast<LPARAM>(maximum));
    }

    ~ProgressBox() override {
        if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
    }

    HWND Handle() const { return m_hwnd; }

    void SetProgress(int value, const std::string& text) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_value = value;
            m_line = afx::Wide(text);
            if (m_posted) return;
            m_posted = true;
        }
        ::PostMessageW(m_hwnd, kProgressMessage, 0, 0);
    }

    bool StopRequested() const override { return m_stopRequested.load(); }

    void RequestStop() {
        if (m_stopRequested.exchange(true)) return;
        if (m_hwnd == nullptr) return;
        ::EnableWindow(::GetDlgItem(m_hwnd, IDCANCEL), FALSE);
        ::SetDlgItemTextW(m_hwnd, kLineId, L"Stopping...");
    }

    // Called on the work's thread when the work has returned.
    void WorkDone() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_doneChanged.notify_all();
        ::PostMessageW(m_hwnd, kDoneMessage, 0, 0);
    }

    bool Done() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }

    void WaitUntilDone() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_doneChanged.wait(lock, [this] { return m_done; });
    }

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* self = reinterpret_cast<ProgressBox*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
        if (self == nullptr) return FALSE;
        switch (message) {
            case WM_INITDIALOG:
                return FALSE;
            case kProgressMessage: {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                self->m_posted = false;
                ::SendDlgItemMessageW(hwnd, kBarId, PBM_SETPOS, static_cast<WPARAM>(self->m_value), 0);
                if (!self->m_stopRequested.load()) ::SetDlgItemTextW(hwnd, kLineId, self->m_line.c_str());
                return TRUE;
            }
            case WM_COMMAND:
                // Stop and Escape; Enter (IDOK) does nothing here.
                if (LOWORD(wParam) == IDCANCEL) self->RequestStop();
                return TRUE;
            case WM_CLOSE:
                // The box goes when the work has ended, not before.
                self->RequestStop();
                return TRUE;
            case WM_QUERYENDSESSION:
            case WM_ENDSESSION:
                ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, afx::OnSessionEnd(message, wParam));
                return TRUE;
            default:
                return FALSE;
        }
    }

    HWND m_hwnd = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    int m_value = 0;
    std::wstring m_line;
    bool m_posted = false;
    bool m_done = false;
    std::atomic<bool> m_stopRequested{false};
};

ProgressBox* runningBox = nullptr;

}  // namespace

void AfxRunWithProgress(const std::string& caption, const std::string& firstLine, int maximum,
                        const std::function<void(CProgressSink&)>& work, CWnd* pOwner) {
    HWND owner = pOwner != nullptr ? pOwner->m_hWnd : afx::OwnerForModalBox();
    if (owner != nullptr) owner = ::GetAncestor(owner, GA_ROOT);
    // Not modal: a modal box would keep the window behind it from hearing
    // that the user closes it. That window takes no input meanwhile.
    const bool disable = owner != nullptr && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    ProgressBox box(caption, firstLine, maximum, owner);
    std::exception_ptr failure;
    runningBox = &box;
    // Signing out or shutting down meanwhile waits for the run to stop
    // safely, and Windows says why to whoever ends the session.
    const HWND blocking = owner != nullptr ? owner : box.Handle();
    const bool blocked = blocking != nullptr &&
                         ::ShutdownBlockReasonCreate(blocking, L"Trovik is working with the chip; it stops the run and "
                                                               L"takes the chip out of program mode first.");
    if (afx::SessionEnding()) box.RequestStop();
    if (box.Handle() != nullptr) {
        afx::CenterOverOwner(box.Handle());
        ::ShowWindow(box.Handle(), SW_SHOW);
        ::SetForegroundWindow(box.Handle());
        ::SetFocus(box.Handle());
    }
    std::thread worker([&] {
        try {
            work(box);
        } catch (...) {
            failure = std::current_exception();
        }
        box.WorkDone();
    });
    // A loop of its own, even when the program is ending: the work must end
    // before anything else does.
    bool quit = false;
    while (!box.Done()) {
        if (quit) {
            box.WaitUntilDone();
            break;
        }
        if (!afx::PumpMessage()) {
            // WM_QUIT was put back for the outer loops; the work still ends first.
            box.RequestStop();
            quit = true;
        }
    }
    worker.join();
    runningBox = nullptr;
    if (blocked) ::ShutdownBlockReasonDestroy(blocking);
    if (disable) ::EnableWindow(owner, TRUE);
    if (box.Handle() != nullptr) ::ShowWindow(box.Handle(), SW_HIDE);
    if (owner != nullptr && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    if (failure) std::rethrow_exception(failure);
}

bool AfxStopRunningWork() {
    if (runningBox == nullptr) return false;
    runningBox->RequestStop();
    return true;
}

namespace afx {

void WaitForRunningWork() {
    if (runningBox != nullptr) runningBox->WaitUntilDone();
}

}  // namespace afx
