#pragma once

namespace appstart {

// Makes the design's font (Liberation Sans, standing in for "MS Sans Serif")
// known to Qt before a window is made. On Linux fontconfig finds it
// (fonts-liberation2). Windows has no Liberation Sans: the programs bring it
// in their folder's fonts\ and load it from there.
void loadDesignFonts();

} // namespace appstart
