#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace spectrum {

// Puts a main window in its place on the desktop. The window manager tells
// the frame's size only after the window is mapped, so the placement runs
// at the first show and once more when the frame becomes known: a window
// with a designed outer size gets its client area corrected to it, once,
// and the frame is moved (not resized) where it does not fit the screen's
// available area. A move that the window manager answers while it is still
// framing the window can land beside the target; such a landing is put
// right, a few times at most and only in the first seconds. Later
// minimising, restoring or moving by the user never changes anything.
// Without a window manager the client area stays as made.
class FramePlacement : public QObject {
public:
    // outerSize: frame and title bar included; empty keeps the client size.
    explicit FramePlacement(QWidget *window, QSize outerSize = QSize());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Stage { Made, Shown, Framed, Settled };

    void placeUnframed();
    void placeFramed();
    void checkLanding();
    QPoint fittedPlace(QPoint place) const;

    QWidget *window_;
    QSize outerSize_;
    Stage stage_ = Stage::Made;
    QPoint target_;   // where the frame's top left corner belongs
    int corrections_ = 0;
};

} // namespace spectrum
