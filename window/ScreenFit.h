#pragma once

#include <QPoint>
#include <QRect>

namespace window {

// Where a window's frame goes so that the user sees all of it: its designed
// place wherever the whole frame fits the available area, else moved (never
// resized) just far enough in. A frame larger than the area keeps its top
// left corner, title bar included, inside it.
QPoint fitOnScreen(QRect frame, QRect available);

} // namespace window
