/*
 * Scrolls a window's direct child widgets by moving them, without a scroll area. A resize or style
 * change of the window decides anew which bars show and sets their ranges. A bar's new value,
 * whether from the user or from a narrowed range, goes through scrollTo(), which moves the
 * contents and puts the bars back at the edges.
 */
#include "window/AutoScrollBars.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace window {

namespace {

// Measured from the window's origin to the far edges of its direct children, leaving out those
// that are windows themselves. QRect::right() is left + width - 1, hence the + 1; with no children
// the result is 0 × 0.
QSize controlsExtent(const QWidget *window)
{
    QRect bounds;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            bounds |= control->geometry();
    return {std::max(0, bounds.right() + 1), std::max(0, bounds.bottom() + 1)};
}

QScrollBar *makeBar(Qt::Orientation orientation, QWidget *window)
{
    auto *bar = new QScrollBar(orientation, window);
    // Keeps the bars out of the tab order and the focus on the controls.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(20);
    bar->hide();
    return bar;
}

} // namespace

// The extent is measured before the bars exist, so they don't count as contents; this rests on
// extent_ being declared ahead of them.
AutoScrollBars::AutoScrollBars(QWidget *window)
    : QObject(window)
    , window_(window)
    , extent_(controlsExtent(window))
    , horizontal_(makeBar(Qt::Horizontal, window))
    , vertical_(makeBar(Qt::Vertical, window))
{
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int x) { scrollTo({x, offset_.y()}); });
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int y) { scrollTo({offset_.x(), y}); });
    window->installEventFilter(this);
    fitToWindow();
}

bool AutoScrollBars::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange))
        fitToWindow();
    // The window still handles the event itself.
    return false;
}

void AutoScrollBars::fitToWindow()
{
    const QSize client = window_->size();
    const int thickness = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
    // One bar takes room from the other direction and may make it needed too.
    bool across = client.width() < extent_.width();
    // With contents of 800 × 600, a client of 810 × 590 and bars 16 thick, the height falls short
    // first. The vertical bar then leaves 794 of the width, so the horizontal one is needed too:
    // the view is 794 × 574 and the ranges end at 6 and 26.
    bool down = client.height() < extent_.height();
    down = down || (across && client.height() - thickness < extent_.height());
    across = across || (down && client.width() - thickness < extent_.width());

    const QSize view = client - QSize(down ? thickness : 0, across ? thickness : 0);
    horizontal_->setVisible(across);
    vertical_->setVisible(down);
    placeBars();
    horizontal_->setPageStep(std::max(1, view.width()));
    vertical_->setPageStep(std::max(1, view.height()));
    // Narrowing a range pulls its value in, which scrolls the contents back.
    horizontal_->setRange(0, across ? extent_.width() - view.width() : 0);
    // A bar that is not needed gets the range 0 to 0, which brings its direction back to the
    // origin.
    vertical_->setRange(0, down ? extent_.height() - view.height() : 0);
}

void AutoScrollBars::placeBars()
{
    const QSize client = window_->size();
    const int thickness = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
    // isVisibleTo() also holds while the window itself is not shown yet, where isVisible() would
    // be false.
    const int right = vertical_->isVisibleTo(window_) ? thickness : 0;
    const int bottom = horizontal_->isVisibleTo(window_) ? thickness : 0;
    horizontal_->setGeometry(0, client.height() - thickness, client.width() - right, thickness);
    vertical_->setGeometry(client.width() - thickness, 0, thickness, client.height() - bottom);
    horizontal_->raise();
    vertical_->raise();
}

void AutoScrollBars::scrollTo(QPoint offset)
{
    // Moving a bar from 0 to 30 shifts the contents by -30, to the left or up.
    const QPoint shift = offset_ - offset;
    offset_ = offset;
    // Moves every child, the bars included, and the drawn pixels; the bars
    // go back to the window's edges.
    window_->scroll(shift.x(), shift.y());
    placeBars();
}

} // namespace window
