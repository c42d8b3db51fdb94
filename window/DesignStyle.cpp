/*
 * Installs Qt's "Windows" style with a narrower combo-box button, and adjusts single indicators
 * through their palette.
 */
#include "window/DesignStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QWidget>

namespace window {

namespace {

// Replaces only the places of a combo box's arrow and edit field; other parts and controls keep
// the base style's.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
    {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (control != CC_ComboBox || !combo || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, part, widget);
        const int frame = combo->frame ? FrameWidth : 0;
        const QRect inside = option->rect.adjusted(frame, frame, -frame, -frame);
        QRect place = inside.adjusted(0, 0, -ArrowWidth, 0); // the edit field
        // In a 60-pixel box with a frame the inside runs from x = 2 to 57, so the button takes 46
        // to 57 and the edit field the 44 pixels from 2 to 45.
        if (part == SC_ComboBoxArrow)
            place = QRect(inside.right() - ArrowWidth + 1, inside.top(), ArrowWidth, inside.height());
        // Mirrors the place for right-to-left layouts.
        return visualRect(option->direction, option->rect, place);
    }

private:
    // The sunken frame of an edit field, and a drop-down button that leaves
    // the text of a 60-pixel box 44 pixels: "COM99" and a cursor.
    static constexpr int FrameWidth = 2;
    static constexpr int ArrowWidth = 12;
};

} // namespace

void applyDesignStyle()
{
    // The application takes ownership of the style.
    QApplication::setStyle(new ClassicStyle);
}

// Copies the active text colours into the disabled group. The copy is made once, so a palette
// changed later needs another call.
void keepReadableWhenDisabled(QWidget *indicator)
{
    QPalette palette = indicator->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    indicator->setPalette(palette);
}

} // namespace window
