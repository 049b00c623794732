// The Win32 backend's progress box: a modeless dialog.

#include "framework/framework_win32.h"
#include "framework/toolkit.h"

namespace afx {
namespace {

constexpr int kLineId = 100;
constexpr int kBarId = 101;

class ProgressBox : public ProgressWindow {
public:
    ProgressBox(const std::string& caption, const std::string& firstLine, int maximum, HWND owner,
                std::function<void()> stop)
        : m_stop(std::move(stop)) {
        // Wide enough for a line of about 56 characters, and three lines of
        // room: a long run's first line says how long it takes, later lines
        // how long is left, and a wider font wraps them sooner. Stop at the
        // right.
        DialogTemplateBuilder builder(kBoxStyle, 0, 236, 70, WideFromUtf8(caption), 8, kDialogFont);
        builder.Add(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 7, 222, 26, kLineId, kStaticClass,
                    WideFromUtf8(firstLine));
        builder.Add(WS_CHILD | WS_VISIBLE, 0, 7, 35, 222, 10, kBarId, PROGRESS_CLASSW, L"");
        // Not a tab stop and not the default button: Enter, pressed once too
        // often, must not stop a run; Escape and the close box do.
        builder.Add(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 179, 50, 50, 14, IDCANCEL, kButtonClass, L"Stop");
        m_hwnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), builder.Get(), owner, &Procedure,
                                              reinterpret_cast<LPARAM>(this));
        if (m_hwnd == nullptr) return;
        ::SendDlgItemMessageW(m_hwnd, kBarId, PBM_SETRANGE32, 0, static_cast<LPARAM>(maximum));
        // Signing out or shutting down meanwhile waits for the run to stop
        // safely, and Windows says why to whoever ends the session.
        m_blocking = owner != nullptr ? owner : m_hwnd;
        m_blocked = ::ShutdownBlockReasonCreate(m_blocking, L"Trovik is working with the chip; it stops the run "
                                                            L"and takes the chip out of program mode first.");
        CenterWindow(m_hwnd);
        ::ShowWindow(m_hwnd, SW_SHOW);
        ::SetForegroundWindow(m_hwnd);
        ::SetFocus(m_hwnd);
    }

    ~ProgressBox() override {
        if (m_blocked) ::ShutdownBlockReasonDestroy(m_blocking);
        if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
    }

    AfxWindowHandle Handle() const override { return m_hwnd; }

    void Update(int value, const std::string* line) override {
        ::SendDlgItemMessageW(m_hwnd, kBarId, PBM_SETPOS, static_cast<WPARAM>(value), 0);
        if (line != nullptr) ::SetDlgItemTextW(m_hwnd, kLineId, WideFromUtf8(*line).c_str());
    }

    void ShowStopping(const std::string& line) override {
        ::EnableWindow(::GetDlgItem(m_hwnd, IDCANCEL), FALSE);
        ::SetDlgItemTextW(m_hwnd, kLineId, WideFromUtf8(line).c_str());
    }

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* self = reinterpret_cast<ProgressBox*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
        if (self == nullptr) return FALSE;
        switch (message) {
            case WM_COMMAND:
                // Stop and Escape; Enter (IDOK) does nothing here.
                if (LOWORD(wParam) == IDCANCEL) self->m_stop();
                return TRUE;
            case WM_CLOSE:
                // The box goes when the work has ended, not before.
                self->m_stop();
                return TRUE;
            case WM_QUERYENDSESSION:
            case WM_ENDSESSION:
                ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, OnSessionEnd(message, wParam));
                return TRUE;
            default:
                return FALSE;
        }
    }

    std::function<void()> m_stop;
    HWND m_hwnd = nullptr;
    HWND m_blocking = nullptr;
    bool m_blocked = false;
};

}  // namespace

std::unique_ptr<ProgressWindow> MakeProgressWindow(AfxWindowHandle owner, const std::string& caption,
                                                   const std::string& firstLine, int maximum,
                                                   std::function<void()> stop) {
    return std::make_unique<ProgressBox>(caption, firstLine, maximum, owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr,
                                         std::move(stop));
}

}  // namespace afx
