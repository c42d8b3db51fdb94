#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

class QWidget;

namespace window {

// Puts a main window in its place on the desktop. The window manager tells
// the frame's size only after the window is mapped, and answers the moves
// made while it frames the window in its own time, so the placement fits the
// client area at the first show and then watches the window for a few
// seconds: once the frame is known, a window with a designed outer size gets
// its client area corrected to it, once, a frame larger than the screen's
// available area is cut to it (the window scrolls), and the frame is moved
// where it does not fit that area; a landing
// beside that place is put right, a few times at most, until the window has
// stood in its place for half a second. After that nothing is changed:
// minimising, restoring, moving and resizing by the user are theirs. Without
// a window manager the client area stays as made.
class FramePlacement : public QObject {
    Q_OBJECT

public:
    // outerSize: frame and title bar included; empty keeps the client size.
    explicit FramePlacement(QWidget *window, QSize outerSize = QSize());

    // True while the placement may still move or resize the window.
    bool isWatching() const { return watch_.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeUnframed();
    void watch();
    void cutToScreen();
    bool landed() const;
    void moveToTarget();
    QPoint fittedPlace(QPoint place) const;

    QWidget *window_;
    QSize outerSize_;
    QTimer watch_;
    int watchedMs_ = 0;
    bool shown_ = false;
    bool framed_ = false;
    QPoint target_; // where the frame's top left corner belongs
    int corrections_ = 0;
    int ticksInPlace_ = 0;
};

} // namespace window
