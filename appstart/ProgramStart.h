#pragma once

#include "appstart/ProgramIdentity.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>

namespace appstart {

// How the start-up makes the program's window: constructs it, then runs its
// start-up port discovery before the window is shown.
struct WindowType {
    std::function<std::unique_ptr<QWidget>()> construct;
    std::function<void(QWidget &)> discoverPorts;
};

// The whole life of a window program: answers --help and --version, refuses
// politely without a display, makes the application with the program's
// identity, look and Qt's Russian texts, creates the window, shows it and
// runs the event loop until it is closed. Returns the exit code.
int runProgram(int argc, char *argv[], const ProgramIdentity &identity, const WindowType &windowType);

// The same for a window class with its start-up discoverPorts().
template <class Window>
int runProgram(int argc, char *argv[], const ProgramIdentity &identity)
{
    return runProgram(argc, argv, identity,
                      WindowType{[] { return std::unique_ptr<QWidget>(std::make_unique<Window>()); },
                                 [](QWidget &window) { static_cast<Window &>(window).discoverPorts(); }});
}

// Names the running application after the program: application name (the
// class of WM_CLASS), version, desktop entry and window icon.
void applyIdentity(const ProgramIdentity &identity);

// The program's icon, built into the program at several sizes; the icon
// theme's icon of that name where the program carries none.
QIcon programIcon(const char *command);

} // namespace appstart
