#pragma once

#include "spectrum/ProgramIdentity.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>

namespace spectrum {

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;

// The whole life of a window program: answers --help and --version, refuses
// politely without a display, makes the application with the program's
// identity and Qt's Russian texts, creates the window, shows it and runs the
// event loop until it is closed. Returns the exit code.
int runProgram(int argc, char *argv[], const ProgramIdentity &identity, const WindowFactory &createWindow);

// The same for a window class whose start-up handler FormCreate runs before
// the window is shown.
template <class Window>
int runProgram(int argc, char *argv[], const ProgramIdentity &identity)
{
    return runProgram(argc, argv, identity, [] {
        auto window = std::make_unique<Window>();
        window->FormCreate();
        return std::unique_ptr<QWidget>(std::move(window));
    });
}

// Names the running application after the program: application name (the
// class of WM_CLASS), version, desktop entry and window icon.
void applyIdentity(const ProgramIdentity &identity);

// The program's icon, built into the program at several sizes; the icon
// theme's icon of that name where the program carries none.
QIcon programIcon(const char *command);

} // namespace spectrum
