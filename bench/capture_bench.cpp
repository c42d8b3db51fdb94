// Captures per second of "Автозапуск" in the console and the monitor against
// the simulated receiver at 1, 5 and 10 times the line's rate, each beside
// the sustained ideal: back to back, a capture reads past the next frame's
// marker (29 + 512 bytes after its own), so the next capture can start no
// sooner than the frame after, and every capture costs at least two frames.
// Frames per capture say how many frames went by for each. The CPU that
// "Автозапуск" takes at the line's rate stands beside a bare Qt reader that
// only takes the same stream off the line.
//
// At the line's rate each program runs once more with every survey tool on:
// the maximum, the minimum and the mean of 32 over the plot and the
// waterfall's window open at its largest (1 000 lines 1920 pixels across),
// its captures per second beside the sustained ideal and its CPU beside the
// bare reader.
//
//   capture_bench [--seconds S] [--program console|monitor|both] [--sim PATH]
//
// Run it with QT_QPA_PLATFORM=offscreen. CPU figures are of this process
// only (the window, its capture and its offscreen painting), not of the
// simulator. One figure per line: name value [reference ratio].
#include "bench/AutostartRun.h"
#include "bench/ProcessStatus.h"
#include "bench/ProgramWindow.h"
#include "bench/SimulatorProcess.h"

#include "capture/FrameCapture.h"
#include "plot/WaterfallHistory.h"
#include "seriallink/SerialPort.h"
#include "sim/AnalyzerStream.h"
#include "window/PlotTraces.h"
#include "window/WaterfallWindow.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int LineRate = 11520;

void figure(const QByteArray &name, double value)
{
    std::printf("%s %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

void figure(const QByteArray &name, double value, double reference)
{
    std::printf("%s %.3f reference %.3f ratio %.3f\n", name.constData(), value, reference,
                reference != 0 ? value / reference : 0.0);
    std::fflush(stdout);
}

// Frames a capture costs at least when captures run back to back.
int leastFramesPerCapture(int frameLength)
{
    const int pastOwnMarker = spectrum::SyncMarkerLength + spectrum::FrameCapture::BlockEndsAbove;
    return 1 + (pastOwnMarker + frameLength - 1) / frameLength;
}

// CPU seconds per second of a bare Qt reader: an event loop that reads the
// stream whenever the line has bytes, and does nothing else with them.
double bareReaderCpu(const QString &simulator, int rate, double seconds)
{
    bench::SimulatorProcess sim(simulator,
                                {QStringLiteral("--analyzer"), QStringLiteral("--rate"), QString::number(rate)});
    if (!sim.started())
        return 0;
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    seriallink::SerialPort port;
    if (port.open(QStringLiteral("COM1")) != seriallink::OpenRefusal::None)
        return 0;
    QSocketNotifier readable(port.handle(), QSocketNotifier::Read);
    char buffer[4096];
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        if (::read(port.handle(), buffer, sizeof buffer) <= 0)
            readable.setEnabled(false);
    });
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    const double cpuAtStart = bench::process_status::cpuSeconds();
    loop.exec();
    return (bench::process_status::cpuSeconds() - cpuAtStart) / (clock.nsecsElapsed() / 1e9);
}

struct AutostartFigures {
    double capturesPerSecond = 0;
    double cpuPerSecond = 0;
};

// Peak and minimum hold, the mean of 32 and the waterfall at its largest.
void turnSurveyToolsOn(spectrum::SpectrumWindow &window)
{
    window.traces().maximumAction()->trigger();
    window.traces().minimumAction()->trigger();
    window.traces().meanAction(3)->trigger();
    window.showWaterfall();
    using Margins = spectrum::WaterfallWindow;
    window.waterfallWindow()->resize(Margins::LeftMargin + 1920 + Margins::RightMargin,
                                     Margins::TopMargin + spectrum::WaterfallHistory::DefaultCapacity
                                         + Margins::BottomMargin);
    QCoreApplication::processEvents();
}

AutostartFigures runAutostart(bench::Program program, const QString &simulator, int rate, double seconds,
                              bool survey = false)
{
    QStringList options{QStringLiteral("--rate"), QString::number(rate)};
    if (program == bench::Program::Monitor)
        options << QStringLiteral("--analyzer");
    bench::SimulatorProcess sim(simulator, options);
    if (!sim.started()) {
        std::fprintf(stderr, "capture_bench: the simulator %s did not start\n", qPrintable(simulator));
        return {};
    }
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    bench::ProgramWindow window(program);
    if (!window.failure().isEmpty()) {
        std::fprintf(stderr, "capture_bench: %s\n", qPrintable(window.failure()));
        return {};
    }
    if (survey)
        turnSurveyToolsOn(window.window());
    bench::AutostartRun run(window.window(), window.startButton(), window.stopButton());
    const bench::AutostartRun::Result result = run.run(seconds);
    return {result.captures / result.wallSeconds, result.cpuSeconds / result.wallSeconds};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Capture rate and cost of \"Автозапуск\" (run with QT_QPA_PLATFORM=offscreen)."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"),
                                       QStringLiteral("km40sim to run (default: the one built beside)."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of each run (default 10)."), QStringLiteral("S"),
                                           QStringLiteral("10"));
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("console, monitor or both (default both)."),
                                           QStringLiteral("NAME"), QStringLiteral("both"));
    parser.addOptions({simOption, secondsOption, programOption});
    parser.process(app);

    const QString simulator = bench::SimulatorProcess::locate(parser.value(simOption));
    const double seconds = parser.value(secondsOption).toDouble();
    const QString which = parser.value(programOption);

    const int frameLength = sim::AnalyzerStream().frameLength();
    const int framesPerCapture = leastFramesPerCapture(frameLength);
    figure("frame_length_bytes", frameLength);
    figure("least_frames_per_capture", framesPerCapture);

    const double bareCpu = bareReaderCpu(simulator, LineRate, seconds);
    bool ok = bareCpu > 0;
    for (const bench::Program program : {bench::Program::Console, bench::Program::Monitor}) {
        if (which != QLatin1String("both") && which != QLatin1String(bench::ProgramWindow::name(program)))
            continue;
        for (const int times : {1, 5, 10}) {
            const int rate = times * LineRate;
            const double framesPerSecond = double(rate) / frameLength;
            const double sustainedIdeal = framesPerSecond / framesPerCapture;
            const AutostartFigures run = runAutostart(program, simulator, rate, seconds);
            ok = ok && run.capturesPerSecond > 0;
            const QByteArray name =
                QByteArray(bench::ProgramWindow::name(program)) + "_rate_x" + QByteArray::number(times);
            figure(name + "_captures_per_s", run.capturesPerSecond, sustainedIdeal);
            figure(name + "_frames_per_capture", framesPerSecond / std::max(run.capturesPerSecond, 1e-9),
                   framesPerCapture);
            if (times == 1)
                figure(name + "_cpu_s_per_s", run.cpuPerSecond, bareCpu);
            else
                figure(name + "_cpu_s_per_s", run.cpuPerSecond);
        }
        const double framesPerSecond = double(LineRate) / frameLength;
        const AutostartFigures survey = runAutostart(program, simulator, LineRate, seconds, true);
        ok = ok && survey.capturesPerSecond > 0;
        const QByteArray name = QByteArray(bench::ProgramWindow::name(program)) + "_survey_rate_x1";
        figure(name + "_captures_per_s", survey.capturesPerSecond, framesPerSecond / framesPerCapture);
        figure(name + "_cpu_s_per_s", survey.cpuPerSecond, bareCpu);
    }
    return ok ? 0 : 1;
}
