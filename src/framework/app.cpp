// The application object, the program's entry, message boxes, strings,
// icons and the built-in help.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "framework/app_state.h"
#include "framework/dialog_style.h"
#include "framework/dialog_window.h"
#include "framework/dialog_backend.h"
#include "framework/icons.h"
#include "resources/resource_data.h"

namespace {

// The conventional number of the program's own icon.
constexpr UINT kMainIconId = 128;

// The signal that asked the program to end, 0 for none.
int endingSignal = 0;

void EndNowIfIdle() {
    if (endingSignal == 0 || AfxStopRunningWork()) return;
    // Every event loop ends, the modal ones of the dialogs and message
    // boxes too; none starts again.
    QCoreApplication::exit(128 + endingSignal);
}

// Signals reach the windows' thread through a pipe, since a handler may do
// next to nothing itself.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &number, 1);
}

void WatchSignals(QObject* parent) {
    if (::pipe(signalPipe) != 0) return;
    for (int fd : signalPipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        unsigned char number = 0;
        if (::read(signalPipe[0], &number, 1) == 1 && endingSignal == 0) endingSignal = number;
        EndNowIfIdle();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(signal, &action, nullptr);
}

// A message box that stands centred over its owner: it takes its size as
// it is shown, before it is on the screen.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) afx::CenterOver(this, parentWidget());
    }
};

// The help's lines as they are written, each a paragraph of its own whose
// leading blanks become its indent, so that a line the window must wrap
// goes on under its own start. Returns the width the widest line needs.
qreal FillHelpText(QTextEdit& view, const QString& text) {
    QTextDocument* document = view.document();
    document->clear();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    const QFontMetricsF metrics(view.font());
    const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
    qreal widest = 0;
    QTextCursor cursor(document);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' ')) ++blanks;
        QTextBlockFormat format;
        format.setLeftMargin(blank * static_cast<qreal>(blanks));
        if (i == 0) cursor.setBlockFormat(format);
        else cursor.insertBlock(format);
        cursor.insertText(line.mid(blanks));
        widest = std::max(widest, format.leftMargin() + metrics.horizontalAdvance(line.mid(blanks)));
    }
    return widest;
}

// The window a new modal box belongs to: the one in front, else the main one.
QWidget* OwnerForModalBox() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

}  // namespace

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    // Loaded once and kept: as images, which outlive the Qt application.
    static std::map<UINT, AfxIcon> loaded;
    if (auto it = loaded.find(nIDResource); it != loaded.end()) return &it->second;
    const trovik::resources::IconResource* icon = trovik::resources::FindIcon(static_cast<int>(nIDResource));
    if (icon == nullptr) return nullptr;
    AfxIcon& out = loaded[nIDResource];
    for (const trovik::resources::IconImage& image : icon->images) out.images.push_back(afx::IconImage(*icon, image));
    return &out;
}

std::string CWinApp::HelpText() const { return {}; }

void CWinApp::OnHelp() {
    afx::UseDialogStyle();
    std::string text = HelpText();
    if (text.empty()) text = "There is no help for " + AfxGetAppName() + ".";

    QWidget* owner = OwnerForModalBox();
    QDialog help(owner);
    help.setWindowTitle(afx::QStringFromUtf8(AfxGetAppName() + " Help"));
    help.setWindowModality(Qt::ApplicationModal);
    help.setFont(afx::BoxFont(owner));
    auto* layout = new QVBoxLayout(&help);
    auto* view = new QTextEdit(&help);
    view->setReadOnly(true);
    // A caret the keyboard moves, so that screen readers can read line by line.
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setObjectName(QStringLiteral("helpText"));
    view->setAccessibleName(help.windowTitle());
    const qreal widest = FillHelpText(*view, afx::QStringFromUtf8(text));
    view->moveCursor(QTextCursor::Start);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough that no line wraps, high enough for 32 lines, as far as
    // the screen allows (with a frame like the owner's around it).
    const QFontMetrics metrics(view->font());
    const int frame = 2 * view->frameWidth() + 2 * static_cast<int>(std::ceil(view->document()->documentMargin()));
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const QSize lines(static_cast<int>(std::ceil(widest)) + frame + scrollBar, metrics.lineSpacing() * 32 + frame);
    QSize size = lines + (help.sizeHint() - view->sizeHint());
    if (const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QSize ownerFrame = owner != nullptr ? owner->frameGeometry().size() - owner->size() : QSize();
        size = size.boundedTo(screen->availableGeometry().size() - ownerFrame);
    }
    help.resize(size);
    afx::CenterOver(&help, owner);
    afx::ExecModal(help);
}

std::string AfxGetAppName() {
    if (QCoreApplication::instance() == nullptr) return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

std::string AfxLoadString(UINT nID) {
    return std::string(trovik::resources::LoadResourceString(static_cast<int>(nID)));
}

int AfxMessageBox(const std::string& text, UINT nType, UINT) {
    if (const AfxMessageBoxHook& hook = afx::MessageBoxHook()) return hook(text, nType);
    if (endingSignal != 0) {
        // Nobody is left to press OK.
        std::fprintf(stderr, "%s: %s\n", AfxGetAppName().c_str(), text.c_str());
        return IDOK;
    }
    afx::UseDialogStyle();
    // The program gives no icon of its own to any box; every box gets the
    // exclamation mark.
    QWidget* owner = OwnerForModalBox();
    MessageBox box(QMessageBox::Warning, afx::QStringFromUtf8(AfxGetAppName()), afx::QStringFromUtf8(text),
                   QMessageBox::Ok, owner);
    box.setFont(afx::BoxFont(owner));
    box.setWindowModality(Qt::ApplicationModal);
    afx::ExecModal(box);
    return IDOK;
}

namespace {

// "Settings (*.toml)|*.toml|All files (*)|*||" as Qt has it:
// "Settings (*.toml);;All files (*)".
QString QtFilter(const std::string& filter) {
    QStringList parts = afx::QStringFromUtf8(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
    std::optional<std::string> chosen;
    if (const CFileDialog::Hook& hook = afx::FileDialogHook()) {
        chosen = hook(m_bOpen, m_fileName);
    } else if (endingSignal == 0) {
        QWidget* parent = m_pParent != nullptr ? m_pParent->m_hWnd : OwnerForModalBox();
        const QString start = QDir::current().filePath(afx::QStringFromUtf8(m_fileName));
        QPointer<QWidget> previous = QApplication::activeWindow();
        const QString path = m_bOpen ? QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), start, QtFilter(m_filter))
                                     : QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), start, QtFilter(m_filter));
        afx::ReactivateAfterModal(previous);
        if (!path.isEmpty()) chosen = path.toStdString();
    }
    if (!chosen) return IDCANCEL;
    m_path = *chosen;
    // A name typed without its extension gets the default one.
    if (!m_bOpen && !m_defaultExtension.empty() && QFileInfo(afx::QStringFromUtf8(m_path)).suffix().isEmpty())
        m_path += "." + m_defaultExtension;
    return IDOK;
}

int AfxWinMain(int argc, char* argv[]) {
    QApplication application(argc, argv);
    afx::UseDialogStyle();
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;

    const trovik::resources::VersionInfo& version = trovik::resources::GetVersionInfo();
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                                .arg(version.productVersion[0])
                                                .arg(version.productVersion[1])
                                                .arg(version.productVersion[2])
                                                .arg(version.productVersion[3]));
    // Lets desktops match the windows with the installed .desktop file.
    QGuiApplication::setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    if (HICON icon = app->LoadIcon(kMainIconId)) QApplication::setWindowIcon(afx::IconToQIcon(icon));

    afx::WatchEndSignals(&application);
    int code = 0;
    if (app->InitInstance() && app->m_pMainWnd != nullptr) code = QApplication::exec();
    const int exitCode = app->ExitInstance();
    if (endingSignal != 0) return 128 + endingSignal;
    return exitCode != 0 ? exitCode : code;
}

namespace afx {

bool EndingBySignal() { return endingSignal != 0; }

void WatchEndSignals(QObject* parent) { WatchSignals(parent); }

void WorkEnded() { EndNowIfIdle(); }

}  // namespace afx
