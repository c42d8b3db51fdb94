#include "window/FramePlacement.h"

#include "window/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace window {

namespace {

constexpr int WatchIntervalMs = 100;
constexpr int WatchTimeMs = 5000;
constexpr int MaxCorrections = 3;
constexpr int TicksInPlaceToSettle = 5;

QMargins frameMarginsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

FramePlacement::FramePlacement(QWidget *window, QSize outerSize)
    : QObject(window)
    , window_(window)
    , outerSize_(outerSize)
{
    watch_.setInterval(WatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &FramePlacement::watch);
    window->installEventFilter(this);
}

bool FramePlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        placeUnframed();
        watch_.start();
    }
    return false;
}

// Before the window is mapped: fit the client area alone, which is all there
// is where no window manager ever frames the window.
void FramePlacement::placeUnframed()
{
    target_ = fittedPlace(window_->pos());
    if (target_ != window_->pos())
        window_->move(target_);
}

void FramePlacement::watch()
{
    watchedMs_ += WatchIntervalMs;
    if (watchedMs_ >= WatchTimeMs)
        watch_.stop();
    if (window_->isMinimized() || window_->isMaximized() || window_->isFullScreen() || frameMarginsOf(window_).isNull())
        return;
    if (!framed_) {
        framed_ = true;
        if (outerSize_.isValid())
            window_->resize(outerSize_.shrunkBy(frameMarginsOf(window_)));
        cutToScreen();
        target_ = fittedPlace(target_);
        moveToTarget();
        return;
    }
    if (landed()) {
        if (++ticksInPlace_ == TicksInPlaceToSettle)
            watch_.stop();
        return;
    }
    ticksInPlace_ = 0;
    if (corrections_ == MaxCorrections) {
        watch_.stop();
        return;
    }
    ++corrections_;
    moveToTarget();
}

// A frame larger than the available area is cut to it: the user scrolls to
// the rest of the window instead of losing it off the screen. The offscreen
// platform (drawing without a display) has a nominal 800x600 screen that
// nobody looks at: there the window keeps its designed size.
void FramePlacement::cutToScreen()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    const QSize room = window_->screen()->availableGeometry().size().shrunkBy(frameMarginsOf(window_));
    const QSize fitting = window_->size().boundedTo(room);
    if (!room.isEmpty() && fitting != window_->size())
        window_->resize(fitting);
}

// Whether the frame stands where it belongs, in the platform window's view
// with the frame's extents as last reported (the widget's own frame geometry
// may lag behind).
bool FramePlacement::landed() const
{
    return window_->windowHandle()->framePosition() == target_;
}

// Places the client area where the known frame puts its corner on the
// target: a frame-inclusive move made while the frame's extents are still
// news may be taken for the client's position.
void FramePlacement::moveToTarget()
{
    const QMargins frame = frameMarginsOf(window_);
    window_->windowHandle()->setPosition(target_ + QPoint(frame.left(), frame.top()));
}

// Where a frame of the window's present size goes when its corner is `place`.
QPoint FramePlacement::fittedPlace(QPoint place) const
{
    const QSize frameSize = window_->size().grownBy(frameMarginsOf(window_));
    return fitOnScreen(QRect(place, frameSize), window_->screen()->availableGeometry());
}

} // namespace window
