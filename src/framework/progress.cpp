// Work on its own thread beside a progress box.

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "framework/app_state.h"
#include "framework/dialog_style.h"
#include "framework/dialog_window.h"

namespace {

class ProgressBox : public QDialog, public CProgressSink {
public:
    ProgressBox(const std::string& caption, const std::string& firstLine, int maximum, QWidget* owner)
        : QDialog(owner) {
        afx::UseDialogStyle();
        setFont(afx::BoxFont(owner));
        setWindowTitle(afx::QStringFromUtf8(caption));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        m_line = new QLabel(afx::QStringFromUtf8(firstLine), this);
        m_line->setObjectName(QStringLiteral("progressText"));
        m_line->setMinimumWidth(m_line->fontMetrics().averageCharWidth() * 56);
        layout->addWidget(m_line);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        // Screen readers announce the bar by what is being done, and its value.
        m_bar->setAccessibleName(m_line->text());
        layout->addWidget(m_bar);
        m_stop = new QPushButton(QStringLiteral("Stop"), this);
        m_stop->setObjectName(QStringLiteral("progressStop"));
        // Enter, pressed once too often, must not stop a run.
        m_stop->setAutoDefault(false);
        connect(m_stop, &QPushButton::clicked, this, [this] { RequestStop(); });
        layout->addWidget(m_stop, 0, Qt::AlignRight);
        setFixedSize(sizeHint());
    }

    void SetProgress(int value, const std::string& text) override {
        QMetaObject::invokeMethod(
            this,
            [this, value, line = afx::QStringFromUtf8(text)] {
                m_bar->setValue(value);
                if (!m_stopRequested.load()) SetLine(line);
            },
            Qt::QueuedConnection);
    }

    bool StopRequested() const override { return m_stopRequested.load(); }

    void reject() override { RequestStop(); }

    void RequestStop() {
        if (m_stopRequested.exchange(true)) return;
        m_stop->setEnabled(false);
        SetLine(QStringLiteral("Stopping..."));
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The box goes when the work has ended, not before.
        event->ignore();
        RequestStop();
    }

private:
    void SetLine(const QString& line) {
        m_line->setText(line);
        m_bar->setAccessibleName(line);
    }

    QLabel* m_line;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    std::atomic<bool> m_stopRequested{false};
};

ProgressBox* runningBox = nullptr;

}  // namespace

void AfxRunWithProgress(const std::string& caption, const std::string& firstLine, int maximum,
                        const std::function<void(CProgressSink&)>& work, CWnd* pOwner) {
    QWidget* owner = pOwner != nullptr ? pOwner->m_hWnd : QApplication::activeModalWidget();
    if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = AfxGetMainWnd()->m_hWnd;
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (previous == nullptr) previous = owner;
    // Not modal: a modal box would keep the window behind it from hearing
    // that the user closes it. That window takes no input meanwhile.
    QPointer<QWidget> disabled = owner != nullptr ? owner->window() : nullptr;
    if (disabled != nullptr) disabled->setEnabled(false);
    ProgressBox box(caption, firstLine, maximum, owner);
    QEventLoop loop;
    std::exception_ptr failure;

    runningBox = &box;
    if (afx::EndingBySignal()) box.RequestStop();
    afx::CenterOver(&box, owner);
    box.show();
    box.activateWindow();
    std::thread worker([&] {
        try {
            work(box);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // A loop of its own, even when the program is ending: the work must end
    // before anything else does.
    loop.exec(QEventLoop::AllEvents);
    worker.join();
    runningBox = nullptr;
    box.hide();
    if (disabled != nullptr) disabled->setEnabled(true);
    afx::ReactivateAfterModal(previous);
    afx::WorkEnded();
    if (failure) std::rethrow_exception(failure);
}

bool AfxStopRunningWork() {
    if (runningBox == nullptr) return false;
    runningBox->RequestStop();
    return true;
}
