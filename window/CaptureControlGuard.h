#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

namespace spectrum {

// Switches a window's controls for the time of a capture and back once it
// has ended: each control is set to its state while capturing, in the order
// given, and afterwards to the opposite, in the same order. The order
// matters where a switched-off button has the keyboard focus: the focus
// moves on to the next control that is enabled at that moment.
class CaptureControlGuard {
public:
    struct Switch {
        QWidget *control;
        bool enabledWhileCapturing;
    };

    explicit CaptureControlGuard(std::initializer_list<Switch> switches);
    ~CaptureControlGuard();
    CaptureControlGuard(const CaptureControlGuard &) = delete;
    CaptureControlGuard &operator=(const CaptureControlGuard &) = delete;

private:
    void apply(bool capturing) const;

    std::vector<Switch> switches_;
};

} // namespace spectrum
