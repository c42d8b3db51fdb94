/*
 * Brings up an Xvfb server, then openbox on it, and runs X tools against the pair. The constructor
 * does all the work and leaves the outcome in failure_, which callers have to check before using
 * the desktop. The server must come first: the display name it reports is what environment() hands
 * to the window manager and to every tool.
 */
#include "tests/desktop/VirtualDesktop.h"

#include "tests/desktop/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

VirtualDesktop::VirtualDesktop(QSize screen)
    : screen_(screen)
{
    if (!home_.isValid()) {
        failure_ = QStringLiteral("no temporary directory");
        return;
    }
    // The desktop is the test's environment, not what it tests: a server or
    // window manager that fails to come up once is given one more try.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Cleared for each attempt, so that a second try that succeeds isn't reported with the
        // first one's failure.
        failure_.clear();
        if (!startServer())
            failure_ = QStringLiteral("Xvfb did not start");
        else if (!startWindowManager())
            failure_ = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(windowManagerLog());
        if (failure_.isEmpty())
            return;
        qWarning("desktop attempt %d: %s", attempt, qPrintable(failure_));
        // Neither process may still run when the next attempt starts the same QProcess objects
        // again. The window manager goes first because it is a client of the server.
        endChildProcess(windowManager_);
        endChildProcess(server_);
    }
}

QByteArray VirtualDesktop::windowManagerLog() const
{
    QFile log(home_.filePath(QStringLiteral("openbox.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(400) : QByteArray("(no log)");
}

VirtualDesktop::~VirtualDesktop()
{
    endChildProcess(windowManager_);
    endChildProcess(server_);
}

bool VirtualDesktop::startServer()
{
    // Xvfb picks a free display and writes its number to standard output.
    const QString size = QStringLiteral("%1x%2x24").arg(screen_.width()).arg(screen_.height());
    // Merged channels would mix the server's messages into the display number read below.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(5000))
        return false;
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number can arrive in pieces: "1" and then "2\n" must give display 12, so only the
    // newline ends it. The short waits let a server that exits early end the loop before the
    // deadline.
    while (!number.endsWith('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        number += server_.readAllStandardOutput();
    }
    if (!number.endsWith('\n'))
        return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool VirtualDesktop::startWindowManager()
{
    windowManager_.setProcessEnvironment(environment());
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(home_.filePath(QStringLiteral("openbox.log")));
    windowManager_.start(QStringLiteral("openbox"), {});
    if (!windowManager_.waitForStarted(5000))
        return false;
    // openbox is ready once it announces itself on the root window.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && windowManager_.state() == QProcess::Running) {
        // tool() returns nothing when xprop fails, so a failed call merely costs another round.
        // The text "window id" appears only once the property is set.
        if (tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains("window id"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QProcessEnvironment VirtualDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    // Settings of the host session that would reach the programs otherwise; an inherited scale
    // factor would change window sizes in pixels.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return environment;
}

QByteArray VirtualDesktop::tool(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Also false when the program could not be started. One that overruns its time is killed and
    // waited for, so that it is gone before its QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}
