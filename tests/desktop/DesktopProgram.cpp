/*
 * Runs a program against a simulator of its own on a virtual desktop and drives it with X command
 * line tools. The constructor goes in stages: simulator, environment, program, window, rest. The
 * first stage that fails leaves its text in failure_ and the later ones are skipped. From then on
 * window_ names the window that is read, clicked or resized, and turnToWindow() can change it.
 * Positions and states are read from a tool's output at the time of the call, not kept. Keys go to
 * whichever window is active.
 */
#include "tests/desktop/DesktopProgram.h"

#include "tests/desktop/VirtualDesktop.h"

#include "tests/desktop/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

// Gives the number after `label:` in a tool's output, or 0 when the label is missing, as an empty
// capture converts to 0. Case counts, so "Width" does not hit xwininfo's "Border width".
int field(const QByteArray &text, const char *label)
{
    const QRegularExpression pattern(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
    return pattern.match(QString::fromLatin1(text)).captured(1).toInt();
}

} // namespace

DesktopProgram::DesktopProgram(const VirtualDesktop &desktop, const QString &program,
                               const QStringList &simulatorOptions, const QProcessEnvironment &added)
    : DesktopProgram(desktop, ProgramLaunch{program, {}, added, {}}, simulatorOptions)
{}

DesktopProgram::DesktopProgram(const VirtualDesktop &desktop, const ProgramLaunch &launch,
                               const QStringList &simulatorOptions)
    : desktop_(desktop)
{
    // The simulator comes first, since usePorts and the program need its link. After a failure the
    // object still exists, so the destructor ends what was started.
    if (!startSimulator(simulatorOptions)) {
        failure_ = QStringLiteral("km40sim did not link its line");
        return;
    }
    // Later entries win: the launch's variables replace the desktop's of the same name, and the
    // ports folder is set after both.
    QProcessEnvironment environment = desktop.environment();
    for (const QString &name : launch.environment.keys())
        environment.insert(name, launch.environment.value(name));
    if (!launch.usePorts) {
        environment.insert(QStringLiteral("KM40_PORTS_DIR"), portsDir_.path());
    } else if (!launch.usePorts(portsDir_.path(), environment)) {
        failure_ = QStringLiteral("the simulator's line could not be made the program's port");
        return;
    }
    const QString program = launch.program;
    program_.setProcessEnvironment(environment);
    // Nothing here reads the output, and an unread pipe can fill up and block the program.
    program_.setStandardOutputFile(QProcess::nullDevice());
    program_.setStandardErrorFile(QProcess::nullDevice());
    program_.start(program, launch.arguments);
    if (!program_.waitForStarted(5000))
        failure_ = program + QStringLiteral(" did not start");
    else if (!findWindow())
        failure_ = program + QStringLiteral(" showed no window");
    else if (const QString moves = waitUntilSettled(); !moves.isEmpty())
        failure_ = program + QStringLiteral("'s window did not come to rest: ") + moves;
}

DesktopProgram::~DesktopProgram()
{
    // The program goes first, while its port still has a simulator behind it. portsDir_ is
    // declared before both processes, so the folder is removed after them.
    endChildProcess(program_);
    if (simulator_.state() != QProcess::NotRunning) {
        simulator_.closeWriteChannel(); // km40sim ends with its input
        if (!simulator_.waitForFinished(3000))
            endChildProcess(simulator_);
    }
}

bool DesktopProgram::startSimulator(const QStringList &options)
{
    simulator_.setStandardOutputFile(QProcess::nullDevice());
    simulator_.setStandardErrorFile(QProcess::nullDevice());
    simulator_.start(QStringLiteral(KM40SIM_PATH),
                     options
                         + QStringList{QStringLiteral("--ports-dir"), portsDir_.path(), QStringLiteral("--port"),
                                       QStringLiteral("COM1")});
    if (!simulator_.waitForStarted(5000))
        return false;
    // A started simulator may not have made its link yet, so the folder is polled. The QFileInfo
    // is made anew on each pass because one object keeps what it first read.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo(portsDir_.filePath(QStringLiteral("com1"))).isSymLink())
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool DesktopProgram::findWindow()
{
    // A program under wine takes seconds to come up.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && program_.state() == QProcess::Running) {
        const QByteArray found = desktop_.tool(QStringLiteral("xdotool"),
                                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(program_.processId())});
        // With no match the output is empty, and so is window_, which keeps the search going.
        window_ = QString::fromLatin1(found.split('\n').value(0).trimmed());
        if (!window_.isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

QRect DesktopProgram::clientArea() const
{
    const QByteArray info = desktop_.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window_});
    return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"), field(info, "Width"),
            field(info, "Height")};
}

QMargins DesktopProgram::frameExtents() const
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QByteArray text =
        desktop_.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QList<QByteArray> values = text.mid(text.indexOf('=') + 1).split(',');
    // A window without the property gives an answer with no '='. Null margins then mean "no frame
    // yet" to waitUntilSettled().
    if (!text.contains('=') || values.size() != 4)
        return {};
    // The property has right before top, QMargins top before right: "1, 1, 20, 5" becomes (1, 20,
    // 1, 5).
    return {values[0].trimmed().toInt(), values[2].trimmed().toInt(), values[1].trimmed().toInt(),
            values[3].trimmed().toInt()};
}

bool DesktopProgram::isViewable() const
{
    return desktop_.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window_}).contains("IsViewable");
}

QString DesktopProgram::waitUntilSettled()
{
    // The placement may correct the window once the frame is known; it is at
    // rest when framed and unchanged over a second.
    const QDeadlineTimer deadline(10000);
    QRect last;
    int steadyReads = 0;
    QStringList seen; // for the failure: the frames as they were read
    while (!deadline.hasExpired()) {
        const QRect now = frame();
        const bool framed = !frameExtents().isNull();
        // Five matching reads in a row, 200 ms apart, make the second. An unframed read sets the
        // count back to 0. That also keeps failed readings from passing as rest: they give 0,0
        // 0x0, which equals the initial `last`.
        steadyReads = (now == last && framed) ? steadyReads + 1 : 0;
        if (steadyReads == 5)
            return {};
        seen << QStringLiteral("%1,%2 %3x%4%5")
                    .arg(now.x())
                    .arg(now.y())
                    .arg(now.width())
                    .arg(now.height())
                    .arg(framed ? QString() : QStringLiteral(" unframed"));
        last = now;
        QThread::msleep(200);
    }
    return seen.join(QStringLiteral("; "));
}

void DesktopProgram::click(QPoint clientPosition, int times)
{
    // `--window` makes the position relative to the window. Moving and clicking are one xdotool
    // run.
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                   QString::number(clientPosition.x()), QString::number(clientPosition.y()), QStringLiteral("click"),
                   QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"), QStringLiteral("50"),
                   QStringLiteral("1")});
}

void DesktopProgram::rightClick(QPoint clientPosition)
{
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                   QString::number(clientPosition.x()), QString::number(clientPosition.y()), QStringLiteral("click"),
                   QStringLiteral("3")});
}

void DesktopProgram::doubleClickTitleBar()
{
    const QRect client = clientArea();
    // Half the top frame above the client area: with the client's top at 100 and a title bar of
    // 20, y is 90. This is a screen position, so the call below has no `--window`.
    const QPoint onTitle(client.center().x(), client.top() - frameExtents().top() / 2);
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(onTitle.x()), QString::number(onTitle.y()),
                   QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                   QStringLiteral("80"), QStringLiteral("1")});
}

bool DesktopProgram::turnToWindow(const QString &title)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // `--all` asks for process id and title together; without it xdotool accepts a window that
        // matches either. The title is escaped and anchored, so brackets in it match as written.
        const QByteArray found =
            desktop_.tool(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), QString::number(program_.processId()), QStringLiteral("--name"),
                           QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
        const QString window = QString::fromLatin1(found.split('\n').value(0).trimmed());
        if (!window.isEmpty()) {
            // Set only on success, so a failed search leaves the calls on the previous window.
            window_ = window;
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void DesktopProgram::typeKeys(const QString &keys)
{
    desktop_.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void DesktopProgram::typeText(const QString &text)
{
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                   QStringLiteral("20"), text});
}

bool DesktopProgram::waitForActiveWindow(const QString &part) const
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // getactivewindow hands its window to getwindowname within the same run.
        const QByteArray name = desktop_.tool(QStringLiteral("xdotool"),
                                              {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        if (QString::fromUtf8(name).contains(part))
            return true;
        QThread::msleep(100);
    }
    return false;
}

void DesktopProgram::minimise()
{
    // `--sync` waits until the window has minimised, so a reading after this call sees the new
    // state.
    desktop_.tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window_});
}

void DesktopProgram::restore()
{
    desktop_.tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
}

void DesktopProgram::resizeClient(QSize size)
{
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("windowsize"), QStringLiteral("--sync"), window_, QString::number(size.width()),
                   QString::number(size.height())});
}

void DesktopProgram::closeByWindowManager()
{
    // Alt+F4 reaches the active window, so this one is activated first; otherwise another could be
    // closed.
    restore();
    desktop_.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
}

QImage DesktopProgram::grab() const
{
    // The folder goes when this returns, but the QImage has read the file by then. A missing file
    // gives a null image.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("window.png"));
    desktop_.tool(QStringLiteral(DESKTOPHELPER_PATH), {QStringLiteral("grab"), window_, file});
    return QImage(file);
}

// `*exitCode` is written only when this returns true. A crash gives -1, so it cannot pass for an
// exit with 0.
bool DesktopProgram::waitForExit(int timeoutMs, int *exitCode)
{
    if (!program_.waitForFinished(timeoutMs))
        return false;
    *exitCode = program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    return true;
}
