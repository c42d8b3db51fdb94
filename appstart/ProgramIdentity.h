#pragma once

namespace appstart {

// Who a window program is on the desktop. The command name is also its
// application name (the class of WM_CLASS), its desktop entry's name and the
// name of its icon, so that a desktop matches the running window to its menu
// entry and icon.
struct ProgramIdentity {
    const char *command; // "km40-rxpanel"
    const char *version; // "1.0.0"
    const char *summary; // one line of --help, English like the manual page
};

} // namespace appstart
