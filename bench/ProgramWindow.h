#pragma once

#include "window/SpectrumWindow.h"

#include <QString>

#include <memory>

class QPushButton;

namespace bench {

enum class Program { Console, Monitor };

// One program's main window, shown (on whatever platform the application
// runs, offscreen in the benchmarks) and made ready for "Автозапуск" the way a
// user would: the console connects to the receiver and switches it into
// analyzer mode; the monitor only opens its port. Error boxes go to stderr.
// The port is the one that the program's start-up discovery chooses, so
// KM40_PORTS_DIR must be set first.
class ProgramWindow {
public:
    explicit ProgramWindow(Program program);
    ~ProgramWindow();

    // Empty when the window is ready for "Автозапуск", else why not.
    QString failure() const { return failure_; }

    window::SpectrumWindow &window() { return *window_; }
    QPushButton *startButton() const { return start_; } // "Автозапуск"
    QPushButton *stopButton() const { return stop_; } // "Стоп"

    static const char *name(Program program);

private:
    void openConsole();
    void openMonitor();

    std::unique_ptr<window::SpectrumWindow> window_;
    QPushButton *start_ = nullptr;
    QPushButton *stop_ = nullptr;
    QString failure_;
};

} // namespace bench
