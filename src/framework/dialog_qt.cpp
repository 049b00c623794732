// The Qt backend's dialogs: a QDialog built from the template, its keys
// and menu, and the primitives that read and set its controls.

#include "framework/dialog_qt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <functional>

#include "framework/control_labels.h"
#include "framework/dialog_style_qt.h"
#include "framework/toolkit.h"
#include "text/single_byte_text.h"

namespace afx {
namespace {

using trovik::resources::ControlKind;
using trovik::resources::DialogControl;
namespace rs = trovik::resources;

// An edit box that takes only digits from the keyboard.
class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        const QString text = key->text();
        if (std::none_of(text.begin(), text.end(), [&](QChar c) { return RefusedByDigitsOnlyBox(c.unicode(), command); }))
            return false;
        auto* edit = static_cast<QWidget*>(watched);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromLatin1(kDigitsOnlyTip), edit);
        QApplication::beep();
        return true;
    }
};

// The arrow keys on a radio button, as Windows' dialogs have them: to the
// next (Down, Right) or previous (Up, Left) shown button of its group, in
// the group's order and round again, checking it as a click would. Qt's own
// look for a button in that direction on the screen, and find none for Down
// in a group laid out in a row.
class RadioGroupKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        int step = 0;
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (step == 0 || key->modifiers() != Qt::NoModifier || button->group() == nullptr) return false;
        const QList<QAbstractButton*> buttons = button->group()->buttons();
        const auto count = buttons.size();
        for (qsizetype at = buttons.indexOf(button), moved = 1; moved < count; ++moved) {
            QAbstractButton* next = buttons[((at + step * moved) % count + count) % count];
            if (next->isVisibleTo(button->window()) && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                if (!next->isChecked()) next->click();
                break;
            }
        }
        return true;
    }
};

// An edit box that turns letters into capitals as they are typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        for (QChar& c : input) {
            if (c.unicode() > 0xFF) continue;
            const char upper = trovik::UpperCaseLatin1(static_cast<char>(c.unicode()));
            c = QChar(static_cast<char16_t>(static_cast<unsigned char>(upper)));
        }
        return Acceptable;
    }
};

// A drop-down list as its template gives it: closed, as high as its font
// needs; dropped down, no higher than the template's height, the list below
// showing as many entries as fit there and scrolling through the rest. The
// list is as wide as its longest entry, if need be wider than the box. It
// tells its dialog when it is about to drop down, so that the dialog can
// fill it afresh.
class DropDownList : public QComboBox {
public:
    DropDownList(QWidget* parent, int droppedHeight, std::function<void()> droppingDown)
        : QComboBox(parent), m_droppedHeight(droppedHeight), m_droppingDown(std::move(droppingDown)) {}

    void showPopup() override {
        m_droppingDown();
        if (count() > 0) {
            const int row = std::max(1, view()->sizeHintForRow(0));
            const int room = m_droppedHeight - height() - PopupFrameHeight();
            setMaxVisibleItems(std::max(1, room / row));
        }
        QComboBox::showPopup();
        WidenPopupForEntries();
    }

private:
    // What the list below takes besides its rows: its frame and that of
    // the window holding it.
    int PopupFrameHeight() const {
        const QWidget* holder = view()->parentWidget();
        const QMargins outer = holder != nullptr ? holder->contentsMargins() : QMargins();
        const QMargins inner = view()->contentsMargins();
        return outer.top() + outer.bottom() + inner.top() + inner.bottom();
    }

    void WidenPopupForEntries() {
        QWidget* popup = view()->window();
        if (popup == window() || !popup->isVisible()) return;
        const int chrome = popup->width() - view()->viewport()->width();
        const int needed = view()->sizeHintForColumn(0) + chrome;
        if (needed <= popup->width()) return;
        QRect geometry = popup->geometry();
        const QRect area = screen()->availableGeometry();
        geometry.setWidth(std::min(needed, area.width()));
        if (geometry.right() > area.right()) geometry.moveRight(area.right());
        popup->setGeometry(geometry);
    }

    int m_droppedHeight;
    std::function<void()> m_droppingDown;
};

// A static text without the no-prefix style takes '&' as a mnemonic mark
// ("&&" is a literal '&').
QString StaticText(const QString& text, bool noPrefix) {
    return noPrefix ? text : QString::fromStdString(TextWithoutAccessKey(text.toStdString()));
}

int MulDiv(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

QtDialog* WindowOf(const DialogModel& dialog) { return static_cast<QtDialog*>(dialog.Window()); }

}  // namespace

DialogUnits DialogUnits::ForTemplate(const QFont& font, const rs::DialogTemplate& dialogTemplate) {
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units{static_cast<double>((alphabet / 26 + 1) / 2), metrics.height()};
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.kind != ControlKind::Static || control.cx <= 0 || control.cy >= 16) continue;
        const bool noPrefix = (control.style & rs::kNoPrefix) != 0;
        const int width = metrics.horizontalAdvance(StaticText(QStringFromUtf8(control.text), noPrefix)) + 1;
        units.baseX = std::max(units.baseX, 4.0 * width / control.cx);
    }
    return units;
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    auto toX = [this](int v) { return static_cast<int>(std::lround(v * baseX / 4)); };
    return {toX(x), MulDiv(y, baseY, 8), toX(cx), MulDiv(cy, baseY, 8)};
}

QtDialog::QtDialog(DialogModel& model, QWidget* parent) : QDialog(parent), m_model(&model), m_units{} {
    const rs::DialogTemplate& dialogTemplate = model.Template();
    UseDialogStyle();
    // A fixed-size popup with caption, system menu and close box; no
    // minimise or maximise box. A dialog that belongs to no window is the
    // program's own window: it gets a taskbar button, and a window manager
    // keeps it over no other.
    const Qt::WindowFlags kind = parent != nullptr ? Qt::Dialog : Qt::Window;
    setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringFromUtf8(dialogTemplate.title));

    QFont font(QStringFromUtf8(dialogTemplate.fontName), dialogTemplate.pointSize);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    m_units = DialogUnits::ForTemplate(font, dialogTemplate);
    setFixedSize(m_units.ToPixels(0, 0, dialogTemplate.cx, dialogTemplate.cy).size());

    new RadioGroupKeys(this);
    QButtonGroup* radioGroup = nullptr;
    for (Control& control : model.Controls()) {
        QWidget* widget = MakeControl(control);
        // Automatic radio buttons exclude each other within their group,
        // which ends at the next control that starts a group.
        if (control.Kind() == ControlKind::AutoRadioButton) {
            if (radioGroup == nullptr || control.Has(rs::kGroup)) radioGroup = new QButtonGroup(this);
            radioGroup->addButton(static_cast<QAbstractButton*>(widget));
        } else if (control.Has(rs::kGroup)) {
            radioGroup = nullptr;
        }
    }
    // The first control of the template lies on top; creation order is
    // already the tab order.
    for (auto it = model.Controls().rbegin(); it != model.Controls().rend(); ++it) it->handle->raise();

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        Control* control = nullptr;
        if (m_model != nullptr && DialogModel::OfControl(now, &control) == m_model) m_model->FocusEntered(*control);
    });

    for (const rs::Accelerator& accelerator : rs::FindAccelerators(dialogTemplate.id)) {
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (accelerator.key - 'A'));
        auto* shortcut = new QShortcut(QKeySequence(accelerator.control ? (Qt::CTRL | key) : QKeyCombination(key)), this);
        connect(shortcut, &QShortcut::activated, this, [this, command = static_cast<UINT>(accelerator.command)] {
            if (m_model != nullptr) m_model->Accelerator(command);
        });
    }
    // Keys Windows gives every window: the dialog brings its own.
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(systemMenuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

QtDialog::~QtDialog() {
    // The focus moves while the controls go, after this part of the window.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    if (m_model != nullptr) m_model->WindowGone();
    m_model = nullptr;
}

QWidget* QtDialog::MakeControl(Control& control) {
    const DialogControl& source = *control.source;
    const QString text = QStringFromUtf8(source.text);
    const int id = source.id;
    auto sendCommand = [this, id] {
        if (m_model != nullptr) m_model->Command(id);
    };
    QRect rect = m_units.ToPixels(source.x, source.y, source.cx, source.cy);
    QWidget* widget = nullptr;
    switch (source.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            if (control.Has(rs::kDigitsOnly)) edit->installEventFilter(new DigitsOnlyFilter(edit));
            if (control.Has(rs::kUpperCase)) edit->setValidator(new UpperCaseValidator(edit));
            widget = edit;
            break;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setText(StaticText(text, control.Has(rs::kNoPrefix)));
            label->setWordWrap(true);
            label->setAlignment((control.Has(rs::kCentered) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(text, this);
            break;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(text, this);
            // A push button with the focus takes Enter for itself.
            button->setAutoDefault(true);
            button->setDefault(source.kind == ControlKind::DefaultPushButton);
            connect(button, &QPushButton::clicked, this, sendCommand);
            widget = button;
            break;
        }
        case ControlKind::AutoCheckBox: {
            auto* check = new QCheckBox(text, this);
            if (control.Has(rs::kLeftText)) check->setLayoutDirection(Qt::RightToLeft);
            connect(check, &QCheckBox::clicked, this, sendCommand);
            widget = check;
            break;
        }
        case ControlKind::AutoRadioButton: {
            auto* radio = new QRadioButton(text, this);
            connect(radio, &QRadioButton::clicked, this, sendCommand);
            // As in Windows' dialogs, Tab stops at the checked button of a
            // group, where the arrow keys move within it: else no key would
            // reach the group at all.
            radio->installEventFilter(findChild<RadioGroupKeys*>());
            if (!control.Has(rs::kTabStop))
                connect(radio, &QAbstractButton::toggled, radio, [radio](bool checked) {
                    radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
                });
            widget = radio;
            break;
        }
        case ControlKind::DropDownList: {
            auto* list = new DropDownList(this, rect.height(), [this, id] {
                if (m_model != nullptr) m_model->Command(id, CBN_DROPDOWN);
            });
            list->setEditable(false);
            connect(list, &QComboBox::currentIndexChanged, this, [this, &control] {
                if (m_model != nullptr) m_model->SelectionChanged(control);
            });
            rect.setHeight(list->sizeHint().height());
            widget = list;
            break;
        }
    }
    if (id != IDC_STATIC) widget->setObjectName(QStringLiteral("control%1").arg(id));
    widget->setProperty("afxControlId", id);
    widget->setGeometry(rect);

    const bool focusable = source.kind != ControlKind::Static && source.kind != ControlKind::GroupBox;
    if (!focusable) widget->setFocusPolicy(Qt::NoFocus);
    else widget->setFocusPolicy(control.Has(rs::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (!control.shown) widget->setVisible(false);
    control.handle = widget;
    return widget;
}

void QtDialog::ShowSystemMenu(const QPoint& globalPos) {
    if (m_model == nullptr) return;
    // What the window manager's menu offers a dialog, then the program's items.
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Close\tAlt+F4"))->setData(SC_CLOSE);
    for (const CMenu::Item& item : m_model->Owner().GetSystemMenu(FALSE)->Items()) {
        if (item.nFlags & MF_SEPARATOR) menu.addSeparator();
        else menu.addAction(QStringFromUtf8(item.text))->setData(item.nID);
    }
    QPointer<QtDialog> self(this);
    QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && self != nullptr && m_model != nullptr)
        m_model->Owner().SendSysCommand(chosen->data().toUInt());
}

void QtDialog::accept() {
    if (m_model != nullptr) m_model->Command(IDOK);
}

void QtDialog::reject() {
    if (m_model != nullptr) m_model->CloseRequested();
}

void QtDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && m_model != nullptr) {
        m_model->Accelerator(ID_HELP);
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // Shift+F10 is the keyboard's right click: the focused control's own
        // menu if it has one (an edit box's), else the dialog's.
        QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
        const QPoint centre = target->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, centre, target->mapToGlobal(centre));
        QApplication::sendEvent(target, &menuEvent);
        return;
    }
    QDialog::keyPressEvent(event);
}

void QtDialog::contextMenuEvent(QContextMenuEvent* event) { ShowSystemMenu(event->globalPos()); }

// ---------------------------------------------------------------------------
// The primitives

bool MakeDialogWindow(DialogModel& dialog, AfxWindowHandle owner) {
    dialog.SetWindow(new QtDialog(dialog, owner));
    return true;
}

void DestroyDialogWindow(DialogModel& dialog) { delete WindowOf(dialog); }

void RunModalDialog(DialogModel& dialog) {
    WindowOf(dialog)->setWindowModality(Qt::ApplicationModal);
    ExecModal(*WindowOf(dialog));
}

void EndModalDialog(DialogModel& dialog, int result) { WindowOf(dialog)->done(result); }

std::string ControlText(const Control& control) {
    return static_cast<QLineEdit*>(control.handle)->text().toStdString();
}

void SetControlText(const Control& control, const std::string& text) {
    static_cast<QLineEdit*>(control.handle)->setText(QStringFromUtf8(text));
}

int ControlState(const Control& control) {
    if (auto* list = qobject_cast<QComboBox*>(control.handle)) return list->currentIndex();
    return static_cast<QAbstractButton*>(control.handle)->isChecked() ? 1 : 0;
}

void SetControlState(const Control& control, int state) {
    if (auto* list = qobject_cast<QComboBox*>(control.handle)) {
        list->setCurrentIndex(state);
        return;
    }
    auto* button = static_cast<QAbstractButton*>(control.handle);
    // An exclusive group refuses to clear its checked button.
    QButtonGroup* group = button->group();
    if (group != nullptr) group->setExclusive(false);
    button->setChecked(state == 1);
    if (group != nullptr) group->setExclusive(true);
}

void InsertListEntry(const Control& control, int at, const std::string& text) {
    static_cast<QComboBox*>(control.handle)->insertItem(at, QStringFromUtf8(text));
}

void DeleteListEntry(const Control& control, int at) { static_cast<QComboBox*>(control.handle)->removeItem(at); }

void SetTip(const Control& control, int entry, const std::string& tip) {
    if (entry < 0) control.handle->setToolTip(QStringFromUtf8(tip));
    else static_cast<QComboBox*>(control.handle)->setItemData(entry, QStringFromUtf8(tip), Qt::ToolTipRole);
}

void LimitText(const Control& control, int characters) {
    static_cast<QLineEdit*>(control.handle)->setMaxLength(characters);
}

void FocusControl(const Control& control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control.handle)) edit->selectAll();
    control.handle->setFocus(Qt::TabFocusReason);
}

// Some platforms announce a list by its label's buddy, not by its name.
void SetAccessibleName(const Control& control, const std::string& name, const Control* label) {
    control.handle->setAccessibleName(QStringFromUtf8(name));
    if (label != nullptr) static_cast<QLabel*>(label->handle)->setBuddy(control.handle);
}

void SetAccessibleDescription(const Control& control, const std::string& description) {
    control.handle->setAccessibleDescription(QStringFromUtf8(description));
}

// The control becomes a child of the QGroupBox, so that screen readers find
// it inside the grouping and say the box's title with it. Its place on the
// screen stays; so does the tab order, which follows the order the widgets
// were made in, not their parents. Made in template order, the first lies
// on top.
void SetControlGroup(const Control& control, const Control& groupBox) {
    QWidget* widget = control.handle;
    QWidget* box = groupBox.handle;
    const QPoint at = widget->pos() - box->pos();
    widget->setParent(box);
    widget->move(at);
    widget->setVisible(control.shown);
    widget->lower();
}

}  // namespace afx
