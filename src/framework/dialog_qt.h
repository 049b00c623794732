#pragma once

// The Qt backend's own header (framework-internal): a dialog's window as a
// QDialog built from its template, and what the backend's files share.

#include <QDialog>
#include <QFont>
#include <QRect>
#include <string_view>

#include "framework/dialog_model.h"

namespace afx {

// Dialog units of a font: x in quarters of its average character width, y
// in eighths of its height. Fonts other than the one a template was drawn
// for set text wider or narrower, so the unit of x grows until every one-line
// static text of the template fits its box.
struct DialogUnits {
    double baseX;
    int baseY;

    static DialogUnits ForTemplate(const QFont& font, const trovik::resources::DialogTemplate& dialogTemplate);
    QRect ToPixels(int x, int y, int cx, int cy) const;
};

// A dialog's window: hands its keys, clicks and menu choices to the model.
class QtDialog : public QDialog {
public:
    QtDialog(DialogModel& model, QWidget* parent);
    ~QtDialog() override;

    const DialogUnits& Units() const { return m_units; }

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* MakeControl(Control& control);
    void ShowSystemMenu(const QPoint& globalPos);

    DialogModel* m_model;
    DialogUnits m_units;
};

// Runs a modal dialog and gives the window that was in front back the
// focus afterwards, also where no window manager does it.
int ExecModal(QDialog& dialog);

// The font of the boxes a window opens (messages, progress, help): that of
// the dialog `owner` belongs to, else that of the main window, so that they
// read like the dialog itself.
QFont BoxFont(QWidget* owner);

inline QString QStringFromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace afx
