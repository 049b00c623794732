#include "framework/dialog_window.h"

#include "framework/control_labels.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "framework/dialog_style.h"
#include "text/single_byte_text.h"

namespace afx {
namespace {

using trovik::resources::ControlKind;
using trovik::resources::DialogControl;
namespace rs = trovik::resources;

// An edit box that takes only digits from the keyboard. Pasted text is not
// filtered: the checks of the data exchange answer it.
class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        const bool digits = std::all_of(text.begin(), text.end(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (!printable || digits) return false;
        auto* edit = static_cast<QWidget*>(watched);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                           QStringLiteral("Only digits can be typed here."), edit);
        QApplication::beep();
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

QString QStringFromLatin1(const std::string& latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string Latin1FromQString(const QString& text) { return trovik::Latin1FromUtf8(text.toStdString()); }

void ReactivateAfterModal(QWidget* previous) {
    if (previous != nullptr && previous->isVisible()) previous->activateWindow();
}

int ExecModal(QDialog& dialog) {
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (previous == nullptr && dialog.parentWidget() != nullptr) previous = dialog.parentWidget()->window();
    const int result = dialog.exec();
    ReactivateAfterModal(previous);
    return result;
}

DialogWindow* DialogOf(QWidget* widget) {
    return widget != nullptr ? dynamic_cast<DialogWindow*>(widget->window()) : nullptr;
}

QFont BoxFont(QWidget* owner) {
    if (const DialogWindow* dialog = DialogOf(owner)) return dialog->font();
    const CWnd* main = AfxGetMainWnd();
    if (const DialogWindow* dialog = DialogOf(main != nullptr ? main->m_hWnd : nullptr)) return dialog->font();
    return QApplication::font();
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
    // Frame and all over the owner, or the screen's work area (without the
    // task bar), and never beyond that area.
    const QRect area = screen->availableGeometry();
    const QRect over = owner != nullptr ? owner->frameGeometry() : area;
    const QSize size = window->size().grownBy(frame);
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    // Placed by its inside: where a frame goes is only known once it is there.
    window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window->size()));
}

DialogWindow::DialogWindow(CDialog& owner, const rs::DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_owner(&owner), m_template(dialogTemplate), m_units{} {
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

    QButtonGroup* radioGroup = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        CreateControl(control);
        // Automatic radio buttons exclude each other within their group,
        // which ends at the next control that starts a group.
        if (control.kind == ControlKind::AutoRadioButton) {
            if (radioGroup == nullptr || (control.style & rs::kGroup)) radioGroup = new QButtonGroup(this);
            radioGroup->addButton(static_cast<QAbstractButton*>(m_controls.back().second));
        } else if (control.style & rs::kGroup) {
            radioGroup = nullptr;
        }
    }
    // The first control of the template lies on top; creation order is
    // already the tab order.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) it->second->raise();
    NameControlsByLabels();

    // A focus the user moves into a box or list drops the wait for a hidden
    // control to be shown; clicks on buttons keep it, so that clicking a
    // radio button that shows the control hands it the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now->window() == this && qobject_cast<QAbstractButton*>(now) == nullptr)
            m_pendingFocus = nullptr;
    });

    for (const rs::Accelerator& accelerator : rs::FindAccelerators(dialogTemplate.id)) {
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (accelerator.key - 'A'));
        auto* shortcut = new QShortcut(QKeySequence(accelerator.control ? (Qt::CTRL | key) : QKeyCombination(key)), this);
        connect(shortcut, &QShortcut::activated, this, [this, command = static_cast<UINT>(accelerator.command)] {
            RunAccelerator(command);
        });
    }
    // Keys Windows gives every window: the dialog brings its own.
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(systemMenuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

DialogWindow::~DialogWindow() {
    for (CWnd* object : m_attached) object->m_hWnd = nullptr;
    if (m_owner != nullptr) m_owner->WindowDestroyed();
}

void DialogWindow::CreateControl(const DialogControl& control) {
    const QString text = QStringFromUtf8(control.text);
    const int id = control.id;
    auto sendCommand = [this, id] {
        if (m_owner != nullptr) m_owner->OnCommand(static_cast<UINT>(id));
    };
    QRect rect = m_units.ToPixels(control.x, control.y, control.cx, control.cy);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            if (control.style & rs::kDigitsOnly) edit->installEventFilter(new DigitsOnlyFilter(edit));
            if (control.style & rs::kUpperCase) edit->setValidator(new UpperCaseValidator(edit));
            widget = edit;
            break;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setText(StaticText(text, (control.style & rs::kNoPrefix) != 0));
            label->setWordWrap(true);
            label->setAlignment(((control.style & rs::kCentered) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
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
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            connect(button, &QPushButton::clicked, this, sendCommand);
            widget = button;
            break;
        }
        case ControlKind::AutoCheckBox: {
            auto* check = new QCheckBox(text, this);
            if (control.style & rs::kLeftText) check->setLayoutDirection(Qt::RightToLeft);
            connect(check, &QCheckBox::clicked, this, sendCommand);
            widget = check;
            break;
        }
        case ControlKind::AutoRadioButton: {
            auto* radio = new QRadioButton(text, this);
            connect(radio, &QRadioButton::clicked, this, sendCommand);
            widget = radio;
            break;
        }
        case ControlKind::DropDownList: {
            auto* list = new DropDownList(this, rect.height(), [this, id] {
                if (m_owner != nullptr) m_owner->OnCommand(static_cast<UINT>(id), CBN_DROPDOWN);
            });
            list->setEditable(false);
            list->setProperty("afxSorted", (control.style & rs::kSorted) != 0);
            rect.setHeight(list->sizeHint().height());
            widget = list;
            break;
        }
    }
    if (id != IDC_STATIC) widget->setObjectName(QStringLiteral("control%1").arg(id));
    widget->setProperty("afxControlId", id);
    widget->setGeometry(rect);

    const bool focusable = control.kind != ControlKind::Static && control.kind != ControlKind::GroupBox;
    if (!focusable) widget->setFocusPolicy(Qt::NoFocus);
    else widget->setFocusPolicy((control.style & rs::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (!(control.style & rs::kVisible)) widget->setVisible(false);
    m_controls.emplace_back(id, widget);
}

// Screen readers announce an edit box or a list by the static text that
// labels it (FindControlLabels). The label's text is the control's name,
// and the label is the buddy of whichever of its controls is shown (some
// platforms announce a list by its buddy, not its name).
void DialogWindow::NameControlsByLabels() {
    // A list's height as drawn closed, in dialog units.
    auto closedListHeight = [this](std::size_t i) {
        return (m_controls[i].second->height() * 8 + m_units.baseY - 1) / m_units.baseY;
    };
    for (const ControlLabel& pair : FindControlLabels(m_template, closedListHeight)) {
        auto* label = qobject_cast<QLabel*>(m_controls[pair.label].second);
        QWidget* control = m_controls[pair.control].second;
        if (label == nullptr) continue;
        control->setAccessibleName(label->text());
        m_labels.emplace_back(label, control);
        if (!control->isHidden()) label->setBuddy(control);
    }
}

QWidget* DialogWindow::Control(int id) const {
    for (const auto& [controlId, widget] : m_controls)
        if (controlId == id) return widget;
    return nullptr;
}

std::vector<QAbstractButton*> DialogWindow::RadioGroup(int firstId) const {
    std::vector<QAbstractButton*> group;
    const auto& controls = m_template.controls;
    auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.id == firstId; });
    for (; it != controls.end(); ++it) {
        if (it->id != firstId && (it->style & rs::kGroup)) break;
        if (it->kind != ControlKind::AutoRadioButton) continue;
        group.push_back(static_cast<QAbstractButton*>(Control(it->id)));
    }
    return group;
}

bool DialogWindow::FillLists(std::span<const rs::DialogInitEntry> entries) {
    for (const rs::DialogInitEntry& entry : entries) {
        auto* list = qobject_cast<QComboBox*>(Control(entry.controlId));
        if (list == nullptr) return false;
        const QString text = QStringFromUtf8(entry.text);
        int position = list->count();
        if (list->property("afxSorted").toBool()) {
            for (int i = 0; i < list->count(); ++i) {
                if (QString::compare(list->itemText(i), text, Qt::CaseInsensitive) > 0) {
                    position = i;
                    break;
                }
            }
        }
        list->insertItem(position, text);
    }
    return true;
}

void DialogWindow::FocusFirstTabStop() {
    for (const rs::DialogControl& control : m_template.controls) {
        QWidget* widget = Control(control.id);
        if (!(control.style & rs::kTabStop) || widget == nullptr || !widget->isVisibleTo(this) ||
            !widget->isEnabled())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
        widget->setFocus(Qt::TabFocusReason);
        return;
    }
}

void DialogWindow::FocusFailedControl(QWidget* control, bool selectAll) {
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr && selectAll) edit->selectAll();
    if (control->isVisibleTo(this)) {
        m_pendingFocus = nullptr;
        control->setFocus(Qt::OtherFocusReason);
    } else {
        // A hidden control cannot hold the focus here; it takes it as soon
        // as it is shown. Until then the focus stays where it was.
        m_pendingFocus = control;
    }
}

void DialogWindow::ControlShown(QWidget* control) {
    // A shared label speaks for the control that is shown.
    for (const auto& [label, labelled] : m_labels)
        if (labelled == control) label->setBuddy(control);
    if (control == nullptr || control != m_pendingFocus) return;
    m_pendingFocus = nullptr;
    control->setFocus(Qt::OtherFocusReason);
}

void DialogWindow::Attach(CWnd& object, QWidget* control) {
    object.m_hWnd = control;
    if (std::find(m_attached.begin(), m_attached.end(), &object) == m_attached.end())
        m_attached.push_back(&object);
}

void DialogWindow::Forget(const CWnd& object) {
    m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), &object), m_attached.end());
}

CWnd* DialogWindow::AttachedTo(const QWidget* control) const {
    for (CWnd* object : m_attached)
        if (object->m_hWnd == control) return object;
    return nullptr;
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos) {
    if (m_owner == nullptr) return;
    const CMenu* systemMenu = m_owner->GetSystemMenu(FALSE);
    if (systemMenu == nullptr) return;
    QMenu menu(this);
    for (const CMenu::Item& item : systemMenu->Items()) {
        if (item.nFlags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(QStringFromUtf8(item.text))->setData(item.nID);
    }
    QPointer<DialogWindow> self(this);
    QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && self != nullptr && m_owner != nullptr) m_owner->SendSysCommand(chosen->data().toUInt());
}

void DialogWindow::RunAccelerator(UINT command) {
    if (m_owner == nullptr) return;
    // As a menu item of the system menu would: a system command.
    if (const CMenu* systemMenu = m_owner->GetSystemMenu(FALSE))
        for (const CMenu::Item& item : systemMenu->Items())
            if (!(item.nFlags & MF_SEPARATOR) && item.nID == command) {
                m_owner->SendSysCommand(command);
                return;
            }
    m_owner->OnCommand(command);
}

void DialogWindow::accept() {
    if (m_owner != nullptr) m_owner->OnCommand(IDOK);
    else QDialog::accept();
}

void DialogWindow::reject() {
    if (m_owner != nullptr) m_owner->OnCommand(IDCANCEL);
    else QDialog::reject();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && m_owner != nullptr) {
        m_owner->OnCommand(ID_HELP);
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

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) { ShowSystemMenu(event->globalPos()); }

}  // namespace afx
