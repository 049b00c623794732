#pragma once

// Long work beside a progress box: the work runs on a thread of its own,
// the box shows how far it has come and offers to stop it, and the window
// behind it takes no input until the work has ended. Closing that window,
// or a signal that ends the program, asks the work to stop; the window
// closes, or the program ends, once the work has.

#include <functional>
#include <string>

// What the work sees of the box. Every member may be called from the
// work's thread.
class CProgressSink {
public:
    virtual ~CProgressSink() = default;
    // value of the maximum given to AfxRunWithProgress, and a line saying
    // what is being done.
    virtual void SetProgress(int value, const std::string& text) = 0;
    // The user asked to stop (the Stop button, Escape or the close box).
    virtual bool StopRequested() const = 0;
};

// Returns when `work` has returned. An exception from the work comes out
// here, on the caller's thread. Texts are UTF-8. The box belongs to
// `pOwner`, or to the main window.
class CWnd;
void AfxRunWithProgress(const std::string& caption, const std::string& firstLine, int maximum,
                        const std::function<void(CProgressSink&)>& work, CWnd* pOwner = nullptr);

// Asks the work under way, if any, to stop, as its Stop button does. False
// when no work is under way.
bool AfxStopRunningWork();
