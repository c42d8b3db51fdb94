#include "spectrum/FramePlacement.h"

#include "spectrum/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace spectrum {

namespace {

constexpr int MaxCorrections = 3;
constexpr int SettleTimeMs = 2000;

QMargins frameMarginsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

FramePlacement::FramePlacement(QWidget *window, QSize outerSize)
    : QObject(window), window_(window), outerSize_(outerSize)
{
    window->installEventFilter(this);
}

bool FramePlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_ || stage_ == Stage::Settled)
        return false;
    const QEvent::Type type = event->type();
    if (stage_ == Stage::Made && type == QEvent::Show) {
        stage_ = Stage::Shown;
        placeUnframed();
    }
    // The window manager reparents a new window into its frame and then
    // moves it; from then on the frame's extents are known.
    const bool geometryNews = type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange
                              || type == QEvent::ActivationChange || type == QEvent::Show;
    if (stage_ == Stage::Shown && geometryNews && !frameMarginsOf(window_).isNull())
        placeFramed();
    else if (stage_ == Stage::Framed && type == QEvent::Move)
        checkLanding();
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

void FramePlacement::placeFramed()
{
    if (window_->isMinimized() || window_->isMaximized() || window_->isFullScreen())
        return;
    stage_ = Stage::Framed;
    if (outerSize_.isValid())
        window_->resize(outerSize_.shrunkBy(frameMarginsOf(window_)));
    target_ = fittedPlace(target_);
    window_->move(target_);
    QTimer::singleShot(SettleTimeMs, this, [this] { stage_ = Stage::Settled; });
}

void FramePlacement::checkLanding()
{
    if (window_->frameGeometry().topLeft() == target_ || corrections_ == MaxCorrections) {
        stage_ = Stage::Settled;
        return;
    }
    ++corrections_;
    window_->move(target_);
}

// Where a frame of the window's present size goes when its corner is `place`.
QPoint FramePlacement::fittedPlace(QPoint place) const
{
    const QSize frameSize = window_->size().grownBy(frameMarginsOf(window_));
    return fitOnScreen(QRect(place, frameSize), window_->screen()->availableGeometry());
}

} // namespace spectrum
