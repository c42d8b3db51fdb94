#pragma once

#include <QString>

#include <functional>

namespace appstart {

// Reads one environment variable; empty when it is not set.
using EnvironmentLookup = std::function<QString(const char *name)>;

// Whether the window system the program would use has a display, judged
// from the environment before the application object exists (Qt aborts
// when it finds none). Returns why not, or an empty string. Platforms that
// need no display (offscreen, vnc, eglfs, ...) always pass. On Windows the
// environment says nothing: only a session without a desktop (a service)
// has no display (DisplayCheck_win.cpp).
QString missingDisplayReason(const EnvironmentLookup &environment);

// The process's own environment.
QString processEnvironment(const char *name);

} // namespace appstart
