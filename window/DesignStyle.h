#pragma once

class QWidget;

namespace window {

// The look the windows' coordinates are laid out for: Qt's classic "Windows"
// style, which draws a group box's caption on its frame line and disabled
// text embossed, with a combo-box button narrow enough that a 60-pixel port
// list shows "COM99" whole. Call it once, after the application object
// exists and before any window is made.
void applyDesignStyle();

// A disabled indicator that still has to be read at a glance: its check mark
// and caption keep the normal text colour (embossed by the style), only the
// box's background tells that the user cannot change it.
void keepReadableWhenDisabled(QWidget *indicator);

} // namespace window
