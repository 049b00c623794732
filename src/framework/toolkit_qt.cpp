// The Qt backend's primitives for the program, its windows and its boxes:
// the application, the loops, placement, message boxes, file dialogs,
// icons and the built-in help.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "framework/dialog_qt.h"
#include "framework/dialog_style_qt.h"
#include "framework/toolkit.h"
#include "resources/resource_data.h"

namespace afx {
namespace {

// The conventional number of the program's own icon.
constexpr int kMainIconId = 128;

QIcon IconOf(int id) {
    QIcon out;
    const trovik::resources::IconResource* icon = trovik::resources::FindIcon(id);
    if (icon == nullptr) return out;
    for (const trovik::resources::IconImage& image : icon->images) {
        const std::vector<std::uint32_t> pixels = trovik::resources::DrawIcon(*icon, image.size);
        const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), image.size, image.size,
                             QImage::Format_ARGB32);
        out.addPixmap(QPixmap::fromImage(picture.copy()));
    }
    return out;
}

void CenterOver(QWidget* window, QWidget* owner) {
    if (owner != nullptr) owner = owner->window();
    if (owner != nullptr && (owner == window || !owner->isVisible())) owner = nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The window's frame; one that is not on the screen yet has none, and
    // will get one like its owner's.
    auto frameOf = [](const QWidget* w) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    QMargins frame = frameOf(window);
    if (frame.isNull() && owner != nullptr) frame = frameOf(owner);
    const QRect area = screen->availableGeometry();
    const QPoint centre = owner != nullptr ? owner->frameGeometry().center() : area.center();
    const QSize size = window->size().grownBy(frame);
    const Rect placed =
        PlaceCentred(size.width(), size.height(), centre.x(), centre.y(), {area.left(), area.top(), area.width(), area.height()});
    // Placed by its inside: where a frame goes is only known once it is there.
    window->setGeometry(QRect(QPoint(placed.left + frame.left(), placed.top + frame.top()), window->size()));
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


}  // namespace

int ExecModal(QDialog& dialog) {
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (previous == nullptr && dialog.parentWidget() != nullptr) previous = dialog.parentWidget()->window();
    const int result = dialog.exec();
    ActivateWindow(previous);
    return result;
}

QFont BoxFont(QWidget* owner) {
    if (owner != nullptr && DialogModel::OfWindow(owner->window()) != nullptr) return owner->window()->font();
    const CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->m_hWnd != nullptr) return main->m_hWnd->font();
    return QApplication::font();
}

// ---------------------------------------------------------------------------
// The program and its loops

int RunToolkit(int argc, char* argv[], const std::function<int()>& program) {
    QApplication application(argc, argv);
    UseDialogStyle();
    const trovik::resources::VersionInfo& version = trovik::resources::GetVersionInfo();
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                                .arg(version.productVersion[0])
                                                .arg(version.productVersion[1])
                                                .arg(version.productVersion[2])
                                                .arg(version.productVersion[3]));
    // Lets desktops match the windows with the installed .desktop file.
    QGuiApplication::setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QApplication::setWindowIcon(IconOf(kMainIconId));
    return program();
}

int RunMessageLoop() { return QApplication::exec(); }

void QuitLoops(int exitCode) { QCoreApplication::exit(exitCode); }

bool RunLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    while (!done()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void PostTask(std::function<void()> task, int delayMs) {
    if (qApp == nullptr) return;  // the program has ended
    if (delayMs > 0) QTimer::singleShot(delayMs, qApp, std::move(task));
    else QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

std::int64_t MonotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ExecutablePath() {
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath().toStdString()
                                                   : std::string();
}

// ---------------------------------------------------------------------------
// Windows

AfxWindowHandle ActiveWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

bool ShowWindow(AfxWindowHandle window, bool shown) {
    const bool wasShown = !window->isHidden();
    window->setVisible(shown);
    return wasShown;
}

bool WindowEnabled(AfxWindowHandle window) { return window->window()->isEnabled(); }

void EnableWindow(AfxWindowHandle window, bool enabled) { window->window()->setEnabled(enabled); }

void ActivateWindow(AfxWindowHandle window) {
    if (window != nullptr && window->isVisible()) window->activateWindow();
}

void CenterWindow(AfxWindowHandle window) { CenterOver(window, window->parentWidget()); }

// Qt keeps one icon with all its sizes for both uses.
void SetWindowIcon(AfxWindowHandle window, int iconId, bool) { window->setWindowIcon(IconOf(iconId)); }

// The dialog's menu is made from the program's items each time it opens.
void SetSystemMenu(AfxWindowHandle, const std::vector<CMenu::Item>&) {}

void SetObjectName(AfxWindowHandle window, const std::string& name) {
    window->setObjectName(QString::fromStdString(name));
}

// ---------------------------------------------------------------------------
// Boxes

int ShowMessageBox(const MessageBoxRequest& request) {
    UseDialogStyle();
    MessageBox box(request.yesNo ? QMessageBox::Question : QMessageBox::Warning, QStringFromUtf8(request.title),
                   QStringFromUtf8(request.text), request.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                   request.owner);
    if (request.yesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    // Behind "Show Details...", in an area that scrolls.
    if (!request.details.empty()) box.setDetailedText(QStringFromUtf8(request.details));
    box.setFont(BoxFont(request.owner));
    box.setWindowModality(Qt::ApplicationModal);
    ExecModal(box);
    if (!request.yesNo) return IDOK;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? IDYES : IDNO;
}

std::optional<std::string> ChooseFile(const FileRequest& request) {
    // "Images (*.HEX *.hex);;All files (*)": Qt reads the patterns from the
    // parentheses, separated by spaces, so they are written there anew
    // whatever the name showed.
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        QString name = QStringFromUtf8(filter.name);
        if (const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
            open > 0 && name.endsWith(QLatin1Char(')')))
            name.truncate(open);
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) patterns << QStringFromUtf8(pattern);
        filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    const QString start = QDir(QStringFromUtf8(request.folder)).filePath(QStringFromUtf8(request.fileName));
    const QString path =
        request.open ? QFileDialog::getOpenFileName(request.owner, QStringLiteral("Open"), start, filters.join(QStringLiteral(";;")))
                     : QFileDialog::getSaveFileName(request.owner, QStringLiteral("Save As"), start, filters.join(QStringLiteral(";;")));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

void ShowHelp(AfxWindowHandle owner, const std::string& title, const std::string& text) {
    UseDialogStyle();
    QDialog help(owner);
    help.setWindowTitle(QStringFromUtf8(title));
    help.setWindowModality(Qt::ApplicationModal);
    help.setFont(BoxFont(owner));
    auto* layout = new QVBoxLayout(&help);
    auto* view = new QTextEdit(&help);
    view->setReadOnly(true);
    // A caret the keyboard moves, so that screen readers can read line by line.
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setObjectName(QStringLiteral("helpText"));
    view->setAccessibleName(help.windowTitle());
    const qreal widest = FillHelpText(*view, QStringFromUtf8(text));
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
    CenterOver(&help, owner);
    ExecModal(help);
}

}  // namespace afx
