/*
 * Sets the listed widgets' enabled state on construction and the opposite on destruction.
 */
#include "window/CaptureControlGuard.h"

#include <QWidget>

namespace spectrum {

CaptureControlGuard::CaptureControlGuard(std::initializer_list<Switch> switches)
    : switches_(switches)
{
    apply(true);
}

CaptureControlGuard::~CaptureControlGuard()
{
    apply(false);
}

void CaptureControlGuard::apply(bool capturing) const
{
    // The state before the capture is not remembered; a false flag always ends enabled.
    for (const Switch &item : switches_)
        item.control->setEnabled(item.enabledWhileCapturing == capturing);
}

} // namespace spectrum
