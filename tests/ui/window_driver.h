#pragma once

// The window as a user meets it, for the window's one test suite
// (window_test.cpp): the program runs in a folder of the test's own, and a
// WindowDriver types into it, presses its keys and buttons, answers its
// boxes and reads back what it shows. Two drivers stand behind it, one per
// backend: the Qt window in this process on the offscreen platform
// (window_driver_qt.cpp), and trovik.exe under Wine, driven with window
// messages (window_driver_win32.cpp). Texts are UTF-8.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trovik::testing {

namespace fs = std::filesystem;

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder with the sample template, gone after the test.
class Folder {
public:
    Folder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("trovik-window-") + test->name() + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        for (char& c : name)
            if (c == '/') c = '-';
        m_path = fs::temp_directory_path() / name;
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        fs::copy_file(fs::path(TROVIK_SOURCE_DIR) / "examples" / "TROVIK.HEX", m_path / "TROVIK.HEX");
    }
    ~Folder() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

enum class Key { Enter, Escape, Tab, Down, F1, AltF4, CtrlS };

// A message box of the program, as it stood before it was answered.
struct MessageBox {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    bool overMainWindow = false;  // owned by it
};

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

    // Starts the program in `folder`; every port opens the simulated chip
    // that `port` names (TROVIK_SIMULATED_PORT). Returns when its window is
    // up with the focus in it; false when none came.
    virtual bool Start(const fs::path& folder, const std::string& port) = 0;

    // The program's name, the title of its message boxes.
    virtual std::string ProgramName() = 0;
    // Tab stops at the checked button of a radio group too, as Windows'
    // dialogs have it.
    virtual bool TabStopsAtCheckedRadioButton() = 0;

    // ---- What the window shows, by control id
    virtual std::string Title() = 0;
    // An edit box's text, a list's chosen entry.
    virtual std::string Text(int id) = 0;
    virtual bool Checked(int id) = 0;
    virtual bool Shown(int id) = 0;
    virtual std::vector<std::string> Entries(int id) = 0;
    // A control's tip (a list's: its chosen entry's).
    virtual std::string Tip(int id) = 0;
    // The control with the keyboard focus; 0 for none of the window's.
    virtual int Focus() = 0;
    // The part of an edit box's text that is selected.
    virtual std::string SelectedText(int id) = 0;
    // The window takes input: no run, box or dialog holds it.
    virtual bool Enabled() = 0;

    // ---- Acting as the user
    // Moves to the box as Tab would, selects its text and types over it.
    virtual void TypeInto(int id, const std::string& text) = 0;
    virtual void Click(int id) = 0;
    // A key for the control with the focus (or the window in front).
    virtual void Press(Key key) = 0;
    // The window's menu by the keyboard (Alt+Space), or by a right click on
    // the dialog's background; then its last item, About.
    virtual void ChooseAboutFromMenu(bool byKeyboard) = 0;
    // An item of the window's menu, as choosing it sends it.
    virtual void Command(int menuItem) = 0;
    // The close box, as the window manager (or another program) asks.
    virtual void CloseWindow() = 0;

    // ---- The boxes it opens; each Wait answers or closes what it waited for
    // The next message box, answered with Enter; nullopt when none came. Its
    // text is the text it shows first, then, after an empty line, its details.
    std::optional<MessageBox> AnswerMessage(int milliseconds = 30000) { return AnswerMessageWith("", milliseconds); }
    // The next message box, answered with the button of this text (without
    // its '&'), or with Enter for none.
    virtual std::optional<MessageBox> AnswerMessageWith(const std::string& button, int milliseconds = 30000) = 0;
    // The help's text, closed with Escape.
    virtual std::optional<std::string> CloseHelp(int milliseconds = 20000) = 0;
    // The About box's lines, closed with Enter.
    virtual std::optional<std::vector<std::string>> CloseAbout() = 0;
    // The file dialog, answered with this path, or cancelled (nullopt).
    virtual bool AnswerFileDialog(const std::optional<std::string>& path) = 0;
    // The progress box's line once it says `part`; empty when it never did.
    virtual std::string WaitForProgress(const std::string& part) = 0;
    // Escape in the progress box.
    virtual void StopProgress() = 0;
    virtual bool ProgressShown() = 0;

    // ---- The program's end
    virtual bool WaitUntilEnded(int milliseconds = 20000) = 0;
    virtual int ExitCode() = 0;
    // The system ends the program (a signal; the end of the Windows
    // session), as it ends it while a run may be under way; returns once
    // the program has let it end.
    virtual void EndSession() = 0;
    // The exit code of a program the system has ended.
    virtual int SessionEndExitCode() = 0;
};

// This build's driver.
std::unique_ptr<WindowDriver> MakeWindowDriver();

// Runs trovik-cli in `folder`; its exit code (-1: not started).
int RunCli(const fs::path& folder, const std::vector<std::string>& args);

}  // namespace trovik::testing
