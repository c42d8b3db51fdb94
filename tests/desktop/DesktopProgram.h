#pragma once

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class VirtualDesktop;

// How a program is started on a desktop: what runs (the program, or a
// runner such as wine with the program among its arguments), what it gets
// in its environment beyond the desktop's, and how the simulator's line
// becomes its port: `usePorts` gets the simulator's ports folder (com1 a
// link to its line) before the start; without one, KM40_PORTS_DIR names it.
struct ProgramLaunch {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    std::function<bool(const QString &portsDir, QProcessEnvironment &environment)> usePorts;
};

// One of our programs as a user runs it on a desktop: a real process, its
// port the line of a km40sim process of its own, its window found through
// the window manager and driven with the X tools.
class DesktopProgram {
public:
    // `environment`: variables added to the desktop's for the program alone.
    DesktopProgram(const VirtualDesktop &desktop, const QString &program, const QStringList &simulatorOptions,
                   const QProcessEnvironment &environment = QProcessEnvironment());
    DesktopProgram(const VirtualDesktop &desktop, const ProgramLaunch &launch, const QStringList &simulatorOptions);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram &) = delete;
    DesktopProgram &operator=(const DesktopProgram &) = delete;

    // Empty once the window is on screen and placed, else what failed.
    QString failure() const { return failure_; }

    // The client area on the screen and the frame around it.
    QRect clientArea() const;
    QMargins frameExtents() const;
    QRect frame() const { return clientArea().marginsAdded(frameExtents()); }
    bool isViewable() const;

    // Waits until the window manager and the window stop moving it.
    // Empty once the window is at rest; else the frames it was seen in.
    QString waitUntilSettled();

    // Client positions in the screen's pixels.
    void click(QPoint clientPosition, int times = 1);
    void rightClick(QPoint clientPosition);
    // A double click on the title bar, which openbox answers by maximising
    // the window (or restoring a maximised one).
    void doubleClickTitleBar();
    // Keys typed into the active window, as xdotool names them ("ctrl+c").
    void typeKeys(const QString &keys);
    // Text typed into the active window as it is.
    void typeText(const QString &text);
    // Waits up to ten seconds for the active window's title to hold `part`.
    bool waitForActiveWindow(const QString &part) const;
    void minimise();
    void restore();
    void resizeClient(QSize size);
    // Alt+F4: openbox's "Close", which asks the window to close.
    void closeByWindowManager();

    // The client area as it is on the screen.
    QImage grab() const;

    // Turns to the program's window titled `title` (one it opened besides
    // its main window): the calls above act on that window from now on.
    // False when none shows within ten seconds.
    bool turnToWindow(const QString &title);

    // True when the program ended by itself within the time; its exit code.
    bool waitForExit(int timeoutMs, int *exitCode);
    qint64 processId() const { return program_.processId(); }

private:
    bool startSimulator(const QStringList &options);
    bool findWindow();

    const VirtualDesktop &desktop_;
    QTemporaryDir portsDir_;
    QProcess simulator_;
    QProcess program_;
    QString window_;
    QString failure_;
};
