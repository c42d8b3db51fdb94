#pragma once

#include "tests/desktop/DesktopProgram.h"
#include "tests/desktop/VirtualDesktop.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// A desktop of a test's own with one of our programs on it, started only
// once the desktop is up. failure() is empty when both are, else what did
// not come up, the desktop first.
class ProgramOnDesktop {
public:
    ProgramOnDesktop(QSize screen, const QString &program, const QStringList &simulatorOptions,
                     const QProcessEnvironment &environment = QProcessEnvironment())
        : desktop_(screen)
    {
        if (desktop_.failure().isEmpty())
            window_.emplace(desktop_, program, simulatorOptions, environment);
    }

    QString failure() const { return window_ ? window_->failure() : desktop_.failure(); }
    const VirtualDesktop &desktop() const { return desktop_; }
    DesktopProgram &window() { return *window_; }

private:
    VirtualDesktop desktop_;
    std::optional<DesktopProgram> window_;
};
