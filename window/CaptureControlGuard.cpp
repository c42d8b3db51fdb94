/*
 * Sets the controls' capture states at construction and reverses them at destruction, so leaving
 * the scope by any path ends them. The controls must outlive the guard, which keeps plain
 * pointers.
 */
#include "window/CaptureControlGuard.h"

#include <QWidget>

namespace window {

CaptureControlGuard::CaptureControlGuard(std::initializer_list<Switch> switches, QWidget *focusAfterwards)
    : switches_(switches)
    , focusAfterwards_(focusAfterwards)
{
    apply(true);
}

CaptureControlGuard::~CaptureControlGuard()
{
    // The window's focus control, kept while another window is active too.
    bool focusSwitchedOff = false;
    // Asked before apply(false), since disabling a control moves its focus on.
    for (const Switch &item : switches_)
        focusSwitchedOff =
            focusSwitchedOff || (item.enabledWhileCapturing && item.control->window()->focusWidget() == item.control);
    apply(false);
    if (focusSwitchedOff && focusAfterwards_ && focusAfterwards_->isEnabled() && focusAfterwards_->isVisible())
        focusAfterwards_->setFocus(Qt::OtherFocusReason);
}

void CaptureControlGuard::apply(bool capturing) const
{
    // Equal flags enable: a control marked false is off during the capture and on after it.
    for (const Switch &item : switches_)
        item.control->setEnabled(item.enabledWhileCapturing == capturing);
}

} // namespace window
