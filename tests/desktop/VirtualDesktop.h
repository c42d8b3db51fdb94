#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

// A desktop of its own for one test: an Xvfb server of a given screen size
// with openbox managing its windows, both started here and ended by their
// process ids when the desktop goes. The X tools (xdotool, xwininfo,
// xprop) run against it.
class VirtualDesktop {
public:
    explicit VirtualDesktop(QSize screen);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    // Empty once the server and the window manager run, else what failed.
    QString failure() const { return failure_; }
    QSize screen() const { return screen_; }

    // The environment of a program on this desktop (DISPLAY, the xcb platform,
    // a home and runtime directory of the test's own).
    QProcessEnvironment environment() const;

    // Runs an X tool on this desktop; its standard output, empty on failure.
    QByteArray tool(const QString &program, const QStringList &arguments, int timeoutMs = 10000) const;

private:
    bool startServer();
    bool startWindowManager();
    // The end of what openbox wrote to its standard error.
    QByteArray windowManagerLog() const;

    QSize screen_;
    QTemporaryDir home_;
    QString display_;
    QProcess server_;
    QProcess windowManager_;
    QString failure_;
};
