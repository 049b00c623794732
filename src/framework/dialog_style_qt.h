#pragma once

// The look every window of the program shares, over the desktop's own
// style: group boxes with their caption on the frame line, drop-down lists
// that drop a list below themselves (not a menu over the chosen entry), and
// push buttons without icons.

#include <QProxyStyle>

namespace afx {

class DialogStyle : public QProxyStyle {
public:
    // Takes ownership of `base`; null means the desktop's style.
    explicit DialogStyle(QStyle* base);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

// Makes DialogStyle the application's style, over whatever style it had;
// once is enough, later calls do nothing.
void UseDialogStyle();

}  // namespace afx
