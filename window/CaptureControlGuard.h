#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

namespace window {

// Switches a window's controls for the time of a capture and back once it
// has ended: each control is set to its state while capturing, in the order
// given, and afterwards to the opposite, in the same order. The order
// matters where a switched-off button has the keyboard focus: the focus
// moves on to the next control that is enabled at that moment. Where the
// end of the capture switches off the control with the focus ("Стоп"), the
// focus goes to `focusAfterwards` ("Автозапуск"), when given, instead of to
// whatever follows in the focus chain.
class CaptureControlGuard {
public:
    struct Switch {
        QWidget *control;
        bool enabledWhileCapturing;
    };

    explicit CaptureControlGuard(std::initializer_list<Switch> switches, QWidget *focusAfterwards = nullptr);
    ~CaptureControlGuard();
    CaptureControlGuard(const CaptureControlGuard &) = delete;
    CaptureControlGuard &operator=(const CaptureControlGuard &) = delete;

private:
    void apply(bool capturing) const;

    std::vector<Switch> switches_;
    QWidget *focusAfterwards_;
};

} // namespace window
