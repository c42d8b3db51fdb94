/*
 * Runs the simulated receiver as a command-line program: it reads the options, opens the
 * pseudo-terminal, links it into a port directory, prints how to reach it and then blocks in
 * Simulator::run(). Signal handlers reach the simulator through a global pointer and merely leave
 * requests for run() to pick up. The link is removed by main() after run() has returned, not in a
 * handler.
 */
#include "sim/PtyLine.h"
#include "sim/ReplayFile.h"
#include "sim/ShellQuoting.h"
#include "sim/Simulator.h"
#include "sim/SimulatorOptions.h"

#include "seriallink/PortNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handler is given only the signal number, so it needs a global to find the simulator; while
// this is null the handlers do nothing.
sim::Simulator *runningSimulator = nullptr;

extern "C" void stopOnSignal(int)
{
    if (runningSimulator)
        runningSimulator->requestStop();
}

// SIGUSR1 opens the jumper test's jumpers, SIGUSR2 closes them: for a
// simulator in the background, whose input is not the user's.
extern "C" void changeJumpersOnSignal(int signal)
{
    // Only the latest request is kept: SIGUSR2 followed by SIGUSR1 before the next pass of run()
    // leaves the jumpers open.
    if (runningSimulator)
        runningSimulator->requestTestJumpers(signal == SIGUSR2);
}

void handleSignals(sim::Simulator &simulator)
{
    // Set before the handlers are installed, so even the first signal finds the simulator.
    runningSimulator = &simulator;
    // Zeroed flags mean no SA_RESTART, so a blocking call that a signal interrupts can fail with
    // EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    action.sa_handler = changeJumpersOnSignal;
    for (const int signal : {SIGUSR1, SIGUSR2})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

// Lines typed at a terminal or sent down a pipe change the jumpers, and
// Ctrl-D or the end of the pipe stops the simulator; /dev/null or a file as
// input (what a background job gets) does neither.
bool inputCanEnd(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    // /dev/null is a character device just as a terminal is, so isatty() has to tell them apart;
    // the file mode alone could not.
    return ::isatty(fd) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

QString modelName(std::uint8_t typeCode)
{
    switch (typeCode) {
    case sim::TypeCodeKM40A:
        return QStringLiteral("KM40A");
    case sim::TypeCodeKM40B:
        return QStringLiteral("KM40B");
    case sim::TypeCodeKM40C:
        return QStringLiteral("KM40C");
    default:
        return QStringLiteral("of an unknown type");
    }
}

void printLine(std::FILE *stream, const QString &text)
{
    // Output to a pipe is buffered in blocks, and run() may block for long, so without the flush a
    // script would wait for the port lines.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

// The exit status is 2 for a bad command line or recording, 1 when the line cannot be opened or
// linked, and 0 otherwise, a played hang-up included.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("km40sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KM40_VERSION));

    sim::SimulatorOptionsParser parser;
    switch (parser.parse(QCoreApplication::arguments())) {
    case sim::SimulatorOptionsParser::Outcome::ShowHelp:
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case sim::SimulatorOptionsParser::Outcome::ShowVersion:
        printLine(stdout, QStringLiteral("km40sim " KM40_VERSION));
        return 0;
    case sim::SimulatorOptionsParser::Outcome::Error:
        printLine(stderr, QStringLiteral("km40sim: %1\nTry 'km40sim --help'.").arg(parser.errorText()));
        return 2;
    case sim::SimulatorOptionsParser::Outcome::Run:
        break;
    }
    const sim::SimulatorOptions &options = parser.options();
    sim::SimulatorSettings settings = options.settings;
    if (!options.replayPath.isEmpty()) {
        QString error;
        settings.replay = sim::ReplayFile::open(options.replayPath, error);
        if (!settings.replay) {
            printLine(stderr, QStringLiteral("km40sim: %1").arg(error));
            return 2;
        }
    }

    sim::PtyLine line;
    if (!line.isOpen()) {
        printLine(stderr, QStringLiteral("km40sim: %1").arg(line.errorString()));
        return 1;
    }
    // The simulator keeps a reference to `line`, so `line` is declared first and destroyed last.
    sim::Simulator simulator(line, settings);
    handleSignals(simulator);

    QString portsDir = options.portsDir;
    if (portsDir.isEmpty())
        portsDir = qEnvironmentVariable(seriallink::PortsDirVariable);
    // Declared at this level because its destructor deletes the directory, which has to last until
    // main() ends. It is created in any case and removed at once when the option or the
    // environment names a directory.
    QTemporaryDir ownDir(QDir::tempPath() + QStringLiteral("/km40-ports-XXXXXX"));
    if (portsDir.isEmpty())
        portsDir = ownDir.path();
    else
        ownDir.remove();
    // The path is exported for other programs, whose working directory may differ, so a relative
    // one would not do.
    portsDir = QDir(portsDir).absolutePath();
    if (!line.linkAs(portsDir, options.portName)) {
        printLine(stderr, QStringLiteral("km40sim: %1").arg(line.errorString()));
        return 1;
    }

    // Printed only after linking, so whoever reads these lines can open the port right away.
    printLine(stdout,
              QStringLiteral("km40sim: simulated receiver %1 (type code %2)%3")
                  .arg(modelName(settings.receiver.typeCode))
                  .arg(settings.receiver.typeCode)
                  .arg(settings.analyzerAtStart ? QStringLiteral(", streaming analyzer frames") : QString()));
    printLine(stdout, QStringLiteral("slave: %1").arg(line.slavePath()));
    printLine(stdout,
              QStringLiteral("port %1: %2 -> %3").arg(options.portName.toUpper(), line.linkPath(), line.slavePath()));
    printLine(
        stdout,
        QStringLiteral("export %1=%2").arg(QLatin1String(seriallink::PortsDirVariable), sim::shellQuoted(portsDir)));

    if (options.verbose)
        simulator.setLogSink([](const QString &message) { printLine(stderr, message); });
    if (inputCanEnd(STDIN_FILENO))
        simulator.setInputFd(STDIN_FILENO);
    simulator.setInputReplySink([](const QString &text, bool error) {
        printLine(error ? stderr : stdout, QStringLiteral("km40sim: %1").arg(text));
    });

    const sim::Simulator::EndReason reason = simulator.run();
    // A signal that arrives from here on is ignored by the handlers while the link is taken down.
    runningSimulator = nullptr;
    line.unlink();
    if (reason == sim::Simulator::EndReason::HungUp)
        printLine(stderr, QStringLiteral("km40sim: line hung up (the --hangup-after fault)"));
    return 0;
}
