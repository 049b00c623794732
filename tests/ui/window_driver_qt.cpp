// The Qt window's driver: the program runs in this process, from its own
// entry (AfxWinMain) on the main thread, on the offscreen platform; the
// tests run on a thread of their own and reach the widgets through tasks
// posted to the program, as a user's keys and clicks reach it. A task that
// opens a modal box returns at once; the box is then answered by the next
// one.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>

#include <unistd.h>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "ui/window_driver.h"

namespace trovik::testing {
namespace {

// Passes the byte count explicitly, so the whole std::string is converted, embedded zero bytes
// included; TypeInto and AnswerFileDialog hand their texts to widgets through it.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The program's runs, one at a time, on the main thread.
class Programs {
public:
    // A function-local static, so the test thread and the main thread share one instance, built on
    // first use; C++ makes that first construction thread-safe.
    static Programs& Get() {
        static Programs programs;
        return programs;
    }

    // The test thread asks for a run; it starts at once.
    void Start() {
        // Clearing m_ended matters when a run has already ended: without it, WaitUntilEnded would
        // return at once for the old run instead of waiting for the new one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
        m_ended = false;
        m_changed.notify_all();
    }

    // The main thread: runs each program asked for until the tests end.
    void Serve(const std::function<int()>& program) {
        // Sleeps until a run is asked for or Finish is called; the predicate form of wait also
        // covers spurious wakeups and a request made before the wait began.
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_started || m_finished; });
            // A pending Start is still served after Finish; the loop ends only when no run is
            // asked for, which lets main join the test thread.
            if (!m_started) return;
            m_started = false;
            m_running = true;
            // The lock is dropped for the whole run, so that Post, Ask and WaitUntilEnded on the
            // test thread can take it while the program runs; m_running being true is what lets
            // Post deliver tasks.
            lock.unlock();
            const int code = program();
            lock.lock();
            // These three change together under the lock, so from here on Post refuses tasks, and
            // whoever waits in WaitUntilEnded wakes with the exit code already stored.
            m_running = false;
            m_ended = true;
            m_exitCode = code;
            m_changed.notify_all();
        }
    }

    void Finish() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    bool WaitUntilEnded(int milliseconds) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // True once m_ended is set, also when the run ended before this call; false when the
        // timeout passes first.
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_ended; });
    }

    int ExitCode() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays -1 until a run has ended.
        return m_exitCode;
    }

    // Runs `task` on the program's thread and returns its result; the
    // result's default when the program is not running or does not answer.
    template <typename Task>
    auto Ask(Task task) -> decltype(task()) {
        using Result = decltype(task());
        // The task goes into a shared packaged_task, so the copyable std::function that Post
        // queues can hold it; its future brings the result back to this thread.
        auto job = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> answer = job->get_future();
        // When Post refuses because no run is under way, the caller gets Result's default: false,
        // 0, an empty string, nullptr or nullopt.
        if (!Post([job] { (*job)(); })) return Result();
        // Waits at most 20 seconds for the main thread to reach the task; a timeout is a test
        // failure, yet the default is still returned so the caller can carry on.
        if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the window did not answer";
            return Result();
        }
        // A packaged_task destroyed before it runs stores broken_promise, and get() rethrows that
        // as future_error.
        try {
            return answer.get();
        } catch (const std::future_error&) {
            return Result();  // the program ended first
        }
    }

    // Runs `task` on the program's thread without waiting for it.
    bool Post(std::function<void()> task) {
        // The check and the queueing happen under the mutex that Serve takes to clear m_running,
        // so a task is queued only while a run is under way; QueuedConnection makes the
        // application's event loop on the main thread run it later.
        std::lock_guard<std::mutex> lock(m_mutex);
        QCoreApplication* application = QCoreApplication::instance();
        if (!m_running || application == nullptr) return false;
        return QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_running = false;
    bool m_ended = false;
    bool m_finished = false;
    int m_exitCode = -1;
};

// The main dialog's widget, reached through the CWnd that AfxGetMainWnd returns; nullptr before
// the dialog exists or after it is gone. Every caller here runs inside a task on the program's
// thread.
QWidget* Main() {
    const CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

// Looks through all descendants, not just direct children, and returns the first widget whose
// afxControlId property equals id.
QWidget* ControlOf(int id) {
    if (Main() == nullptr) return nullptr;
    // Controls in a group box are its children.
    for (QWidget* child : Main()->findChildren<QWidget*>())
        if (child->property("afxControlId").toInt() == id) return child;
    return nullptr;
}

// The program's modal window of this kind once it is up, if it comes.
template <typename Kind>
Kind* WaitForModal(int milliseconds, const std::function<bool(Kind*)>& fits = [](Kind*) { return true; }) {
    // Polls through WaitFor every 20 ms, each poll an Ask on the program's thread. The
    // qobject_cast filters by kind, and `fits` can exclude more, since the main dialog itself can
    // be the active modal widget.
    Kind* found = nullptr;
    WaitFor([&] {
        found = Programs::Get().Ask([&]() -> Kind* {
            auto* modal = qobject_cast<Kind*>(QApplication::activeModalWidget());
            return modal != nullptr && modal->isVisible() && fits(modal) ? modal : nullptr;
        });
        return found != nullptr;
    }, milliseconds);
    return found;
}

// Gone means no longer a visible top-level widget; the pointer is only compared, never
// dereferenced, so a box that has already been deleted also counts as gone.
bool WaitUntilGone(QWidget* window) {
    return WaitFor([window] {
        return Programs::Get().Ask([window] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top == window && top->isVisible()) return false;
            return true;
        });
    });
}

// Keys as the keyboard gives them, to the widget with the focus.
void SendKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Posted rather than asked: a key that opens a modal box does not hold up the test thread, and
    // later tasks, run by the box's own event loop, read and answer it.
    Programs::Get().Post([key, modifiers] {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) target = QApplication::activeWindow();
        if (target == nullptr) target = Main();  // not active again yet
        if (target != nullptr) QTest::keyClick(target, key, modifiers);
    });
}

class QtWindowDriver : public WindowDriver {
public:
    // Every 200 ms one step closes the innermost thing: the popup first, then a dialog other than
    // the main one, otherwise the main dialog with IDCANCEL, so stacked boxes come off one per
    // pass until the run ends.
    ~QtWindowDriver() override {
        // A test that stopped half-way leaves the program as it was: every
        // box is closed, a run stopped, and the window ended.
        while (!Programs::Get().WaitUntilEnded(100)) {
            Programs::Get().Post([] {
                AfxStopRunningWork();
                if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                else if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal != nullptr &&
                                                                                                    modal != Main())
                    modal->reject();
                else if (CWnd* main = AfxGetMainWnd()) static_cast<CDialog*>(main)->EndDialog(IDCANCEL);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Puts back the folder that Start left, because the current directory is shared by the
        // whole process.
        fs::current_path(m_previousFolder);
    }

    bool Start(const fs::path& folder, const std::string& port) override {
        m_previousFolder = fs::current_path();
        // The current directory belongs to the process, so the program's run on the main thread
        // works in the test's folder.
        fs::current_path(folder);
        ::setenv("TROVIK_SIMULATED_PORT", port.c_str(), 1);
        // The environment variable is set before the run is asked for, so the run sees the port.
        Programs::Get().Start();
        // Up means the main widget exists, is the active window and some widget holds the focus;
        // WaitFor's default bounds this to 20 seconds.
        return WaitFor([] {
            return Programs::Get().Ask([] {
                QWidget* main = Main();
                return main != nullptr && main->isActiveWindow() && QApplication::focusWidget() != nullptr;
            });
        });
    }

    std::string ProgramName() override { return Programs::Get().Ask([] { return AfxGetAppName(); }); }
    bool TabStopsAtCheckedRadioButton() override { return true; }

    std::string Title() override {
        return Programs::Get().Ask([] { return Main() != nullptr ? Main()->windowTitle().toStdString() : std::string(); });
    }

    std::string Text(int id) override {
        return Programs::Get().Ask([id] {
            // A combo box gives its current text and a line edit its text; a control of any other
            // kind reads as empty.
            if (auto* list = qobject_cast<QComboBox*>(ControlOf(id))) return list->currentText().toStdString();
            auto* edit = qobject_cast<QLineEdit*>(ControlOf(id));
            return edit != nullptr ? edit->text().toStdString() : std::string();
        });
    }

    bool Checked(int id) override {
        return Programs::Get().Ask([id] {
            auto* button = qobject_cast<QAbstractButton*>(ControlOf(id));
            return button != nullptr && button->isChecked();
        });
    }

    bool Shown(int id) override {
        return Programs::Get().Ask([id] { return ControlOf(id) != nullptr && ControlOf(id)->isVisible(); });
    }

    std::vector<std::string> Entries(int id) override {
        return Programs::Get().Ask([id] {
            std::vector<std::string> entries;
            if (auto* list = qobject_cast<QComboBox*>(ControlOf(id)))
                for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
            return entries;
        });
    }

    std::string Tip(int id) override {
        return Programs::Get().Ask([id] { return ControlOf(id) != nullptr ? ControlOf(id)->toolTip().toStdString() : std::string(); });
    }

    int Focus() override {
        return Programs::Get().Ask([] {
            QWidget* focus = QApplication::focusWidget();
            // Also 0 when the focus lies in another window, such as a box standing over the main
            // one.
            return focus != nullptr && focus->window() == Main() ? focus->property("afxControlId").toInt() : 0;
        });
    }

    std::string SelectedText(int id) override {
        return Programs::Get().Ask([id] {
            auto* edit = qobject_cast<QLineEdit*>(ControlOf(id));
            return edit != nullptr ? edit->selectedText().toStdString() : std::string();
        });
    }

    bool Enabled() override {
        return Programs::Get().Ask([] {
            QWidget* modal = QApplication::activeModalWidget();
            // The main dialog can itself be the active modal widget, so only a modal other than
            // it, or a popup, counts as holding the input.
            return Main() != nullptr && Main()->isEnabled() && (modal == nullptr || modal == Main()) &&
                   QApplication::activePopupWidget() == nullptr;
        });
    }

    void TypeInto(int id, const std::string& text) override {
        // Ask rather than Post, so the text is already in the box when TypeInto returns.
        Programs::Get().Ask([id, typed = FromUtf8(text)] {
            QWidget* control = ControlOf(id);
            if (control == nullptr) return false;
            control->setFocus(Qt::TabFocusReason);
            auto* edit = qobject_cast<QLineEdit*>(control);
            // A control that is not an edit box only receives the focus.
            if (edit == nullptr) return true;
            edit->selectAll();
            // Nothing to type clears the box, as Backspace does.
            if (typed.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
            for (qsizetype i = 0; i < typed.size(); ++i) {
                const QChar c = typed[i];
                if (c.unicode() < 0x80) {
                    // ASCII goes as a plain keyClick, which derives the key code from the
                    // character.
                    QTest::keyClick(edit, c.toLatin1());
                } else if (c.isHighSurrogate() && i + 1 < typed.size()) {
                    // A character beyond 16 bits comes as one key with both halves.
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, typed.mid(i, 2), Qt::NoModifier);
                    // Skips the low surrogate, which was just sent with its high half; a lone high
                    // surrogate at the end falls to the branch below.
                    ++i;
                } else {
                    // Any other 16-bit character is sent with its upper-case code as the key and
                    // the character itself as the text; for example 'é' goes as key 0xC9 with text
                    // "é".
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
                }
            }
            return true;
        });
    }

    void Click(int id) override {
        // Posted, since a click may open a modal box (see SendKey).
        Programs::Get().Post([id] {
            if (auto* button = qobject_cast<QAbstractButton*>(ControlOf(id))) QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    void Press(Key key) override {
        switch (key) {
            case Key::Enter: SendKey(Qt::Key_Return); break;
            case Key::Escape: SendKey(Qt::Key_Escape); break;
            case Key::Tab: SendKey(Qt::Key_Tab); break;
            case Key::Down: SendKey(Qt::Key_Down); break;
            case Key::F1: SendKey(Qt::Key_F1); break;
            case Key::AltF4: SendKey(Qt::Key_F4, Qt::AltModifier); break;
            case Key::CtrlS: SendKey(Qt::Key_S, Qt::ControlModifier); break;
        }
    }

    void ChooseAboutFromMenu(bool byKeyboard) override {
        OpenMenu(byKeyboard);
        // Matched by the item's full text, mnemonic ampersand included.
        ChooseFromOpenMenu([](QAction* action) { return action->text() == QStringLiteral("&About Trovik..."); });
    }

    void Command(int menuItem) override {
        OpenMenu(false);
        // Menu actions carry their command id in their data.
        ChooseFromOpenMenu([menuItem](QAction* action) { return action->data().toInt() == menuItem; });
    }

    void CloseWindow() override {
        Programs::Get().Post([] {
            if (Main() != nullptr) Main()->close();
        });
    }

    std::optional<MessageBox> AnswerMessageWith(const std::string& button, int milliseconds) override {
        QMessageBox* box = WaitForModal<QMessageBox>(milliseconds);
        if (box == nullptr) return std::nullopt;
        // The contents are read before the box is answered, while it is still open.
        MessageBox shown = Programs::Get().Ask([box] {
            std::string text = box->text().toStdString();
            if (!box->detailedText().isEmpty()) text += "\n\n" + box->detailedText().toStdString();
            MessageBox seen{box->windowTitle().toStdString(), text, {}, false};
            for (QAbstractButton* each : box->buttons())
                if (box->buttonRole(each) != QMessageBox::ActionRole)  // not "Show Details..."
                    seen.buttons.push_back(each->text().remove('&').toStdString());
            // The box counts as over the main window when its parent's window is the main widget.
            seen.overMainWindow = box->parentWidget() != nullptr && box->parentWidget()->window() == Main();
            return seen;
        });
        // An empty name, or one that no button carries, falls through to Return, which presses the
        // box's default button.
        Programs::Get().Post([box, button] {
            for (QAbstractButton* candidate : box->buttons())
                if (!button.empty() && candidate->text().remove('&').toStdString() == button) {
                    candidate->click();
                    return;
                }
            QTest::keyClick(box, Qt::Key_Return);
        });
        // EXPECT rather than ASSERT: a box that stays open fails the test, but what was read still
        // comes back.
        EXPECT_TRUE(WaitUntilGone(box));
        return shown;
    }

    std::optional<std::string> CloseHelp(int milliseconds) override {
        // The help is told apart from other dialogs by a QTextEdit named helpText.
        QDialog* help = WaitForModal<QDialog>(milliseconds, [](QDialog* dialog) {
            return dialog->findChild<QTextEdit*>(QStringLiteral("helpText")) != nullptr;
        });
        if (help == nullptr) return std::nullopt;
        const std::string text = Programs::Get().Ask(
            [help] { return help->findChild<QTextEdit*>(QStringLiteral("helpText"))->toPlainText().toStdString(); });
        Programs::Get().Post([help] { QTest::keyClick(help, Qt::Key_Escape); });
        EXPECT_TRUE(WaitUntilGone(help));
        return text;
    }

    std::optional<std::vector<std::string>> CloseAbout() override {
        // Any visible modal QDialog other than the main dialog is taken to be the About box.
        QDialog* about = WaitForModal<QDialog>(20000, [](QDialog* dialog) { return dialog != Main(); });
        if (about == nullptr) return std::nullopt;
        const std::vector<std::string> lines = Programs::Get().Ask([about] {
            // In reading order, top to bottom.
            QList<QLabel*> labels = about->findChildren<QLabel*>();
            // Sorted by y within each label's parent; std::sort is not stable, so labels on the
            // same row keep no set order.
            std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
            std::vector<std::string> texts;
            for (QLabel* label : labels) texts.push_back(label->text().toStdString());
            return texts;
        });
        Programs::Get().Post([about] { QTest::keyClick(about, Qt::Key_Return); });
        EXPECT_TRUE(WaitUntilGone(about));
        return lines;
    }

    bool AnswerFileDialog(const std::optional<std::string>& path) override {
        QFileDialog* dialog = WaitForModal<QFileDialog>(20000);
        if (dialog == nullptr) return false;
        Programs::Get().Post([dialog, path] {
            if (!path) {
                dialog->reject();
                return;
            }
            // Typed into its file name box, then Enter.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) return;
            name->setText(FromUtf8(*path));
            QTest::keyClick(name, Qt::Key_Return);
        });
        return WaitUntilGone(dialog);
    }

    std::string WaitForProgress(const std::string& part) override {
        std::string line;
        // `line` keeps the last text read, so on a match the whole progress line comes back, and
        // an empty string after 30 seconds without one.
        WaitFor([&] {
            line = ProgressLine();
            return line.find(part) != std::string::npos;
        }, 30000);
        return line.find(part) != std::string::npos ? line : std::string();
    }

    void StopProgress() override {
        Programs::Get().Post([] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->findChild<QLabel*>(QStringLiteral("progressText")) != nullptr)
                    QTest::keyClick(top, Qt::Key_Escape);
        });
    }

    bool ProgressShown() override { return !ProgressLine().empty(); }

    bool WaitUntilEnded(int milliseconds) override { return Programs::Get().WaitUntilEnded(milliseconds); }
    int ExitCode() override { return Programs::Get().ExitCode(); }

    void EndSession() override {
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(WaitUntilEnded(20000));
    }
    int SessionEndExitCode() override { return 128 + SIGTERM; }

private:
    static std::string ProgressLine() {
        // Takes the first visible top-level widget that holds a label named progressText; an empty
        // string means no progress box is up.
        return Programs::Get().Ask([] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* line = top->findChild<QLabel*>(QStringLiteral("progressText")); line != nullptr && top->isVisible())
                    return line->text().toStdString();
            return std::string();
        });
    }

    // The window's menu: Alt+Space, or a right click on its background.
    static void OpenMenu(bool byKeyboard) {
        Programs::Get().Post([byKeyboard] {
            QWidget* main = Main();
            if (main == nullptr) return;
            if (byKeyboard) {
                QTest::keyClick(main, Qt::Key_Space, Qt::AltModifier);
                return;
            }
            // Sent straight to the main widget, so whatever control lies at (5, 5) never receives
            // it.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), main->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(main, &click);
        });
    }

    static void ChooseFromOpenMenu(const std::function<bool(QAction*)>& wanted) {
        QMenu* menu = nullptr;
        // Waits up to WaitFor's default of 20 seconds for the menu; ASSERT_NE returns from this
        // void function when it never opened.
        WaitFor([&] {
            menu = Programs::Get().Ask([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
            return menu != nullptr;
        });
        ASSERT_NE(menu, nullptr) << "the menu did not open";
        // Selecting the action and pressing Return triggers it as the keyboard would; when nothing
        // matches, the menu is closed so it does not stay open for later steps.
        Programs::Get().Post([menu, wanted] {
            for (QAction* action : menu->actions())
                if (wanted(action)) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
    }

    fs::path m_previousFolder;
};

}  // namespace

// The factory that window_driver.h declares, made here by this build's driver.
std::unique_ptr<WindowDriver> MakeWindowDriver() { return std::make_unique<QtWindowDriver>(); }

}  // namespace trovik::testing

// The tests on a thread of their own; the program, each time a test starts
// it, on the main thread, as its own entry runs it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = 1;
    // The tests run on a worker thread because the application and its widgets live on the main
    // thread, where Serve runs each program; Finish after RUN_ALL_TESTS lets Serve return so main
    // can join.
    std::thread tests([&result] {
        result = RUN_ALL_TESTS();
        trovik::testing::Programs::Get().Finish();
    });
    // Static storage keeps the argument array valid across every run; it holds only the program's
    // name, followed by the terminating null.
    static char name[] = "trovik";
    static char* programArgv[] = {name, nullptr};
    trovik::testing::Programs::Get().Serve([] {
        int programArgc = 1;
        return AfxWinMain(programArgc, programArgv);
    });
    tests.join();
    return result;
}
