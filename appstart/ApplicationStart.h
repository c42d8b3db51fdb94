#pragma once

#include <QApplication>

#include <memory>

namespace appstart {

// Makes the application object. Should the window system refuse (a display
// that is set but unreachable, a platform plugin that cannot load), Qt would
// abort with advice to reinstall; this says instead on stderr why no window
// can open, "<command>: cannot open a window: ...", and ends the process
// with exit code 1. Qt's messages of a successful start pass on unchanged.
// argc must outlive the application.
std::unique_ptr<QApplication> startApplication(int &argc, char **argv, const char *command);

} // namespace appstart
