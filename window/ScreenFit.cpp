#include "window/ScreenFit.h"

#include <algorithm>

namespace window {

namespace {

// The start of a span of `length` placed at `start`, moved into [low, high].
int fitSpan(int start, int length, int low, int high)
{
    const int end = start + length - 1;
    if (end > high)
        start -= end - high;
    return std::max(start, low);
}

} // namespace

QPoint fitOnScreen(QRect frame, QRect available)
{
    return {fitSpan(frame.left(), frame.width(), available.left(), available.right()),
            fitSpan(frame.top(), frame.height(), available.top(), available.bottom())};
}

} // namespace window
