#include "framework/dialog_style_qt.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace afx {
namespace {

// A group box as dialog templates mean it: the frame's top line runs half
// a text line below the box's top, through the caption, which sits one
// average character in from the left with half a character clear on
// either side.
struct GroupBoxParts {
    QRect frame;
    QRect text;
    QRect caption;  // the text and the gap around it, where no line is drawn
};

GroupBoxParts LayOutGroupBox(const QStyleOptionGroupBox& option) {
    const QFontMetrics& metrics = option.fontMetrics;
    const int lineHeight = metrics.height();
    const int indent = metrics.averageCharWidth();
    const int gap = std::max(2, indent / 2);
    GroupBoxParts parts;
    parts.frame = option.rect.adjusted(0, lineHeight / 2, 0, 0);
    if (option.text.isEmpty()) return parts;
    const int room = std::max(0, option.rect.width() - 2 * (indent + gap));
    const int width = std::min(room, metrics.size(Qt::TextShowMnemonic, option.text).width());
    const QRect text(option.rect.left() + indent + gap, option.rect.top(), width, lineHeight);
    parts.text = QStyle::visualRect(option.direction, option.rect, text);
    parts.caption = parts.text.adjusted(-gap, 0, gap, 0);
    return parts;
}

// A checkable group box keeps the desktop's look: its check box needs it.
const QStyleOptionGroupBox* PlainGroupBox(const QStyleOptionComplex* option) {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    return box != nullptr && !(box->subControls & QStyle::SC_GroupBoxCheckBox) ? box : nullptr;
}

}  // namespace

DialogStyle::DialogStyle(QStyle* base) : QProxyStyle(base) {}

int DialogStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_ComboBox_Popup:  // a list that scrolls within its height
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect DialogStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                  const QWidget* widget) const {
    if (control == CC_GroupBox) {
        if (const QStyleOptionGroupBox* box = PlainGroupBox(option)) {
            const GroupBoxParts parts = LayOutGroupBox(*box);
            switch (subControl) {
                case SC_GroupBoxFrame:
                    return parts.frame;
                case SC_GroupBoxLabel:
                    return parts.text;
                case SC_GroupBoxContents: {
                    const int below = std::max(2, box->fontMetrics.height() - box->fontMetrics.height() / 2);
                    return parts.frame.adjusted(2, below, -2, -2);
                }
                default:
                    break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void DialogStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    const QStyleOptionGroupBox* box = control == CC_GroupBox ? PlainGroupBox(option) : nullptr;
    if (box == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const GroupBoxParts parts = LayOutGroupBox(*box);
    if (box->subControls & SC_GroupBoxFrame) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        QRegion clip(box->rect);
        clip -= parts.caption;
        painter->setClipRegion(clip);
        // The etched line: a dark one with a light one below and right of it.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(box->palette.color(QPalette::Mid));
        painter->drawRect(parts.frame.adjusted(0, 0, -2, -2));
        painter->setPen(box->palette.color(QPalette::Light));
        painter->drawRect(parts.frame.adjusted(1, 1, -1, -1));
        painter->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget)) flags |= Qt::TextHideMnemonic;
        proxy()->drawItemText(painter, parts.text, flags, box->palette, (box->state & State_Enabled) != 0, box->text,
                              QPalette::WindowText);
    }
}

void UseDialogStyle() {
    if (dynamic_cast<DialogStyle*>(QApplication::style()) != nullptr) return;
    // A new instance of the style in use, so that the user's choice of
    // style stays underneath.
    QApplication::setStyle(new DialogStyle(QStyleFactory::create(QApplication::style()->name())));
}

}  // namespace afx
