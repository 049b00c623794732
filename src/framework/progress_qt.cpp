// The Qt backend's progress box.

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/dialog_qt.h"
#include "framework/dialog_style_qt.h"
#include "framework/toolkit.h"

namespace afx {
namespace {

// The Qt box, shown beside the work and never run modally. Stop, Escape (through reject) and the
// close box each only call m_stop and leave it open, so it goes only when its owner destroys the
// object.
class ProgressBox : public QDialog, public ProgressWindow {
public:
    ProgressBox(const std::string& caption, const std::string& firstLine, int maximum, QWidget* owner,
                std::function<void()> stop)
        : QDialog(owner), m_stop(std::move(stop)) {
        UseDialogStyle();
        setFont(BoxFont(owner));
        setWindowTitle(QStringFromUtf8(caption));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        m_line = new QLabel(QStringFromUtf8(firstLine), this);
        m_line->setObjectName(QStringLiteral("progressText"));
        // With the fixed size set below, this minimum width decides how wide the box stays for
        // every later line.
        m_line->setMinimumWidth(m_line->fontMetrics().averageCharWidth() * 56);
        layout->addWidget(m_line);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        // Screen readers announce the bar by what is being done, and its value.
        m_bar->setAccessibleName(m_line->text());
        layout->addWidget(m_bar);
        m_button = new QPushButton(QStringLiteral("Stop"), this);
        m_button->setObjectName(QStringLiteral("progressStop"));
        // Enter, pressed once too often, must not stop a run.
        m_button->setAutoDefault(false);
        connect(m_button, &QPushButton::clicked, this, [this] { m_stop(); });
        layout->addWidget(m_button, 0, Qt::AlignRight);
        // The size is taken once, from the first line's layout, and the box cannot be resized
        // afterwards.
        setFixedSize(sizeHint());
        CenterWindow(this);
        show();
        activateWindow();
    }

    // The handle is the dialog widget itself; const_cast because handles are non-const widget
    // pointers.
    AfxWindowHandle Handle() const override { return const_cast<ProgressBox*>(this); }

    void Update(int value, const std::string* line) override {
        m_bar->setValue(value);
        if (line != nullptr) SetLine(QStringFromUtf8(*line));
    }

    void ShowStopping(const std::string& line) override {
        m_button->setEnabled(false);
        SetLine(QStringFromUtf8(line));
    }

    // Escape arrives here; asking to stop replaces QDialog's closing, so the box stays up.
    void reject() override { m_stop(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The box goes when the work has ended, not before.
        event->ignore();
        m_stop();
    }

private:
    // Keeps the bar's accessible name equal to the label, so screen readers announce the bar by
    // the current line.
    void SetLine(const QString& line) {
        m_line->setText(line);
        m_bar->setAccessibleName(line);
    }

    std::function<void()> m_stop;
    QLabel* m_line;
    QProgressBar* m_bar;
    QPushButton* m_button;
};

}  // namespace

std::unique_ptr<ProgressWindow> MakeProgressWindow(AfxWindowHandle owner, const std::string& caption,
                                                   const std::string& firstLine, int maximum,
                                                   std::function<void()> stop) {
    // The owner becomes the dialog's parent, which BoxFont and CenterWindow use for the font and
    // placement.
    return std::make_unique<ProgressBox>(caption, firstLine, maximum, owner, std::move(stop));
}

}  // namespace afx
