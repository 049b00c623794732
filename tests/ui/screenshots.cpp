// Pictures of the window for the README, as the offscreen platform draws
// them. Each shot sets the windows up and names the window to picture; a
// list dropped down over it is pictured with it.
//   trovik_screenshots OUTPUT_DIR

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "resources/resource.h"
#include "ui/about_dlg.h"
#include "ui/config_dlg.h"

namespace {

// The windows the shots picture, made as they are first needed.
class Scene {
public:
    QWidget* Dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<CConfigDlg>();
            if (!m_dialog->Create()) return nullptr;
            m_dialog->GetSafeHwnd()->activateWindow();
        }
        return m_dialog->GetSafeHwnd();
    }

    QWidget* About() {
        if (Dialog() == nullptr) return nullptr;
        if (!m_about) {
            m_about = std::make_unique<CAboutDlg>();
            if (!m_about->Create(m_dialog.get())) return nullptr;
            m_about->GetSafeHwnd()->activateWindow();
        }
        return m_about->GetSafeHwnd();
    }

    QWidget* Control(int id) {
        CWnd* control = Dialog() != nullptr ? m_dialog->GetDlgItem(id) : nullptr;
        return control != nullptr ? control->GetSafeHwnd() : nullptr;
    }

    void Click(int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->click();
    }

    // Drops the list down; the next picture shows it and closes it.
    void DropDown(int id) {
        if (auto* list = qobject_cast<QComboBox*>(Control(id))) list->showPopup();
    }

private:
    std::unique_ptr<CConfigDlg> m_dialog;
    std::unique_ptr<CAboutDlg> m_about;
};

struct Shot {
    const char* file;
    std::function<QWidget*(Scene&)> setUp;
};

// The window with the popup open over it, on a canvas large enough for both.
QPixmap Picture(QWidget* window) {
    QApplication::processEvents();
    const QPixmap base = window->grab();
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr || !popup->isVisible()) return base;
    const QPoint offset = popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    const QRect canvas = QRect(QPoint(0, 0), base.size()).united(QRect(offset, popup->size()));
    QPixmap out(canvas.size());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(-canvas.topLeft(), base);
    painter.drawPixmap(offset - canvas.topLeft(), popup->grab());
    painter.end();
    popup->close();
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trovik_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // In the order they are taken: each shot starts from where the one
    // before left the windows.
    const Shot shots[] = {
        {"configuration1.png", [](Scene& scene) { return scene.Dialog(); }},
        {"configuration2.png",
         [](Scene& scene) {
             scene.Click(IDC_CONFIGURATION2);
             return scene.Dialog();
         }},
        {"about.png", [](Scene& scene) { return scene.About(); }},
    };

    Scene scene;
    for (const Shot& shot : shots) {
        QWidget* window = shot.setUp(scene);
        const QString path = folder.filePath(QString::fromLatin1(shot.file));
        if (window == nullptr) {
            std::fprintf(stderr, "trovik_screenshots: cannot open the window for %s\n", shot.file);
            return 1;
        }
        if (!Picture(window).save(path, "PNG")) {
            std::fprintf(stderr, "trovik_screenshots: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
