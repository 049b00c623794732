// The application object, the program's entry and its end, message boxes,
// file dialogs, strings, icons and the built-in help: what they do, over
// the backend's primitives.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>
#endif

#include "framework/afxprogress.h"
#include "framework/dialog_model.h"
#include "framework/toolkit.h"
#include "resources/resource_data.h"

namespace {

CWinApp* theOneApp = nullptr;
AfxMessageBoxHook messageBoxHook;
CFileDialog::Hook fileDialogHook;

bool ending = false;
int endingCode = 0;
bool endingAsked = false;

// How long a box waits for the system's answer to whether the program may
// end; it gives it soon, whatever other programs say.
constexpr auto kAnswerWait = std::chrono::seconds(30);

// Ends the program's loops if it is ending and no work is under way; work
// under way is asked to stop, and WorkEnded comes back here.
void EndWhenIdle() {
    if (!ending || AfxStopRunningWork()) return;
    afx::QuitLoops(endingCode);
}

// A box asked for between the system's question and its answer waits for
// the answer: shown to nobody, it would keep the program from ending.
void AwaitEndingAnswer() {
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (endingAsked && std::chrono::steady_clock::now() < until) {
        auto tick = std::make_shared<bool>(false);  // wakes the loop to look at the clock
        afx::PostTask([tick] { *tick = true; }, 200);
        if (!afx::RunLoopUntil([&] { return *tick || !endingAsked; })) return;
    }
}

// The window a new box belongs to: the one in front, else the main one.
AfxWindowHandle OwnerForBox() {
    if (AfxWindowHandle active = afx::ActiveWindow()) return active;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// "Settings (*.toml)|*.toml|All files (*)|*||": names and patterns in pairs.
std::vector<afx::FileFilter> FileFilters(const std::string& filter) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < filter.size();) {
        const std::size_t bar = std::min(filter.find('|', start), filter.size());
        if (bar > start) parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<afx::FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        afx::FileFilter entry{parts[i], {}};
        for (std::size_t start = 0; start < parts[i + 1].size();) {
            const std::size_t semicolon = std::min(parts[i + 1].find(';', start), parts[i + 1].size());
            if (semicolon > start) entry.patterns.push_back(parts[i + 1].substr(start, semicolon - start));
            start = semicolon + 1;
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

// A file name with an extension: a dot after its first character.
bool HasExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.find('.', 1) != std::string::npos;
}

#ifndef _WIN32
// Signals reach the windows' thread through a pipe and a thread that waits
// on it, since a handler may do next to nothing itself.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int signal) {
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &number, 1);
}

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program, with 128 + the
// signal's number.
void WatchEndSignals() {
    if (::pipe(signalPipe) != 0) return;
    for (int fd : signalPipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    std::thread([] {
        unsigned char number = 0;
        for (;;) {
            const ssize_t got = ::read(signalPipe[0], &number, 1);
            if (got == 1) afx::PostTask([number] { afx::BeginEnding(128 + number); });
            else if (got < 0 && errno == EINTR) continue;
            else return;
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

namespace afx {

const AfxMessageBoxHook& MessageBoxHook() { return messageBoxHook; }
const CFileDialog::Hook& FileDialogHook() { return fileDialogHook; }

void BeginEnding(int exitCode) {
    if (!ending) endingCode = exitCode;
    ending = true;
    EndWhenIdle();
}

bool ProgramEnding() { return ending; }

int EndingExitCode() { return endingCode; }

void SystemAsksToEnd() {
    endingAsked = true;
    AfxStopRunningWork();
}

void SystemAnswered(bool ends) {
    endingAsked = false;
    if (!ends) return;
    BeginEnding(0);
    WaitForWork();
}

void WorkEnded() { EndWhenIdle(); }

}  // namespace afx

// ---------------------------------------------------------------------------
// CWinApp

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() { theOneApp = this; }

CWinApp::~CWinApp() {
    if (theOneApp == this) theOneApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    if (trovik::resources::FindIcon(static_cast<int>(nIDResource)) == nullptr) return nullptr;
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(nIDResource));
}

std::string CWinApp::HelpText() const { return {}; }

void CWinApp::OnHelp() {
    std::string text = HelpText();
    if (text.empty()) text = "There is no help for " + AfxGetAppName() + ".";
    afx::ShowHelp(OwnerForBox(), AfxGetAppName() + " Help", text);
}

CWinApp* AfxGetApp() { return theOneApp; }

CWnd* AfxGetMainWnd() { return theOneApp != nullptr ? theOneApp->m_pMainWnd : nullptr; }

std::string AfxGetAppName() {
    const std::string path = afx::ExecutablePath();
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

std::string AfxLoadString(UINT nID) {
    return std::string(trovik::resources::LoadResourceString(static_cast<int>(nID)));
}

int AfxWinMain(int argc, char* argv[]) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    return afx::RunToolkit(argc, argv, [app] {
#ifndef _WIN32
        WatchEndSignals();
#endif
        int code = 0;
        if (app->InitInstance() && app->m_pMainWnd != nullptr) code = afx::RunMessageLoop();
        const int exitCode = app->ExitInstance();
        if (afx::ProgramEnding() && afx::EndingExitCode() != 0) return afx::EndingExitCode();
        return exitCode != 0 ? exitCode : code;
    });
}

// ---------------------------------------------------------------------------
// Boxes

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook) {
    AfxMessageBoxHook previous = std::move(messageBoxHook);
    messageBoxHook = std::move(hook);
    return previous;
}

int AfxMessageBox(const std::string& text, UINT nType, UINT) {
    if (messageBoxHook) return messageBoxHook(text, nType);
    const bool question = (nType & 0x000Fu) == MB_YESNO;
    AwaitEndingAnswer();
    if (ending) {
        // Nobody is left to answer: a question gets the answer that changes
        // nothing.
        std::fprintf(stderr, "%s: %s\n", AfxGetAppName().c_str(), text.c_str());
        return question ? IDNO : IDOK;
    }
    // The program gives no icon of its own to any box: a question gets the
    // question mark, every other box the exclamation mark.
    const afx::MessageParts parts = afx::SplitLongMessage(text);
    return afx::ShowMessageBox({OwnerForBox(), AfxGetAppName(), parts.summary, parts.details, question});
}

namespace {

// What fits in a box on a screen 768 pixels high, with room to spare: the
// lines of a box about 70 characters wide.
constexpr std::size_t kBoxLines = 14;
constexpr std::size_t kLineCharacters = 70;

std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    return count;
}

// The lines a text takes in a box, wrapped.
std::size_t BoxLines(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const std::size_t characters = Characters(text.substr(start, end - start));
        lines += std::max<std::size_t>(1, (characters + kLineCharacters - 1) / kLineCharacters);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

}  // namespace

afx::MessageParts afx::SplitLongMessage(const std::string& text) {
    if (BoxLines(text) <= kBoxLines) return {text, {}};
    // Whole paragraphs while they fit, at least the first.
    std::size_t cut = text.find("\n\n");
    while (cut != std::string::npos) {
        const std::size_t next = text.find("\n\n", cut + 2);
        if (BoxLines(std::string_view(text).substr(0, next)) > kBoxLines) break;
        cut = next;
    }
    if (cut == std::string::npos || BoxLines(std::string_view(text).substr(0, cut)) > kBoxLines) {
        // A first paragraph too long for a box: it ends after the last line
        // or sentence that fits, or, with neither, where the box is full.
        std::size_t end = 0;
        for (std::size_t at = text.find_first_of(".\n"); at != std::string::npos; at = text.find_first_of(".\n", at + 1)) {
            if (text[at] == '.' && at + 1 < text.size() && text[at + 1] != ' ') continue;  // "OUTPUT.HEX"
            if (BoxLines(std::string_view(text).substr(0, at + 1)) > kBoxLines) break;
            end = at + 1;
        }
        if (end == 0) {
            end = std::min(text.size(), kBoxLines * kLineCharacters);
            while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
        }
        cut = end;
    }
    std::size_t rest = text.find_first_not_of(" \n", cut);
    if (rest == std::string::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(rest)};
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const std::string& defaultExtension, const std::string& fileName,
                         const std::string& filter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_filter(filter),
      m_pParent(pParentWnd) {}

CFileDialog::Hook CFileDialog::SetHook(Hook hook) {
    Hook previous = std::move(fileDialogHook);
    fileDialogHook = std::move(hook);
    return previous;
}

INT_PTR CFileDialog::DoModal() {
    std::optional<std::string> chosen;
    if (fileDialogHook) {
        chosen = fileDialogHook(m_bOpen, m_fileName);
    } else if (!ending) {
        afx::FileRequest request;
        request.open = m_bOpen != FALSE;
        request.owner = m_pParent != nullptr && m_pParent->m_hWnd != nullptr ? m_pParent->m_hWnd : OwnerForBox();
        // It starts in the folder the program was started in.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (!error) request.folder = Utf8Path(folder);
        request.fileName = m_fileName;
        request.defaultExtension = m_defaultExtension;
        request.filters = FileFilters(m_filter);
        const AfxWindowHandle previous = afx::ActiveWindow();
        chosen = afx::ChooseFile(request);
        afx::ActivateWindow(previous);
    }
    if (!chosen) return IDCANCEL;
    m_path = *chosen;
    // A name typed without its extension gets the default one.
    if (!m_bOpen && !m_defaultExtension.empty() && !HasExtension(m_path)) m_path += "." + m_defaultExtension;
    return IDOK;
}

// ---------------------------------------------------------------------------
// What the backends' controls do alike

bool afx::RefusedByDigitsOnlyBox(char32_t typed, bool withCommandKey) {
    return !withCommandKey && typed >= 0x20 && typed != 0x7F && (typed < '0' || typed > '9');
}

afx::Rect afx::PlaceCentred(int width, int height, int centreX, int centreY, const Rect& workArea) {
    int x = centreX - width / 2;
    int y = centreY - height / 2;
    x = std::clamp(x, workArea.left, std::max(workArea.left, workArea.left + workArea.width - width));
    y = std::clamp(y, workArea.top, std::max(workArea.top, workArea.top + workArea.height - height));
    return {x, y, width, height};
}
