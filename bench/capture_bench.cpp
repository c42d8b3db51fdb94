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
//   capture_bench [--seconds S] [--repeats N] [--program console|monitor|both]
//                 [--sim PATH]
//
// Run it with QT_QPA_PLATFORM=offscreen. CPU figures are of this process
// only (the window, its capture and its offscreen painting), not of the
// simulator. A shared machine's CPU figures drift from minute to minute, so
// each run at the line's rate that stands beside the bare reader has the
// bare reader run just before it, the pair is run --repeats times, and the
// medians stand side by side, with the range of the pairs' ratios. One
// figure per line: name value [reference ratio].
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs at the line's rate, each right after the bare reader.
struct PairedFigures {
    double capturesPerSecond = 0; // median
    double cpuPerSecond = 0; // median
    double bareCpuPerSecond = 0; // median
    double lowestRatio = 0;
    double highestRatio = 0;
};

template <typename Run>
PairedFigures pairedWithBareReader(const QString &simulator, double seconds, int repeats, Run run)
{
    std::vector<double> captures, cpu, bare, ratios;
    for (int i = 0; i < repeats; ++i) {
        bare.push_back(bareReaderCpu(simulator, LineRate, seconds));
        const AutostartFigures figures = run();
        captures.push_back(figures.capturesPerSecond);
        cpu.push_back(figures.cpuPerSecond);
        ratios.push_back(bare.back() > 0 ? cpu.back() / bare.back() : 0);
    }
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    return {median(captures), median(cpu), median(bare), *lowest, *highest};
}

void cpuFigures(const QByteArray &name, const PairedFigures &figures)
{
    figure(name + "_cpu_s_per_s", figures.cpuPerSecond, figures.bareCpuPerSecond);
    std::printf("%s_cpu_ratio_range %.3f %.3f\n", name.constData(), figures.lowestRatio, figures.highestRatio);
    std::fflush(stdout);
}

// Peak and minimum hold, the mean of 32 and the waterfall at its largest.
void turnSurveyToolsOn(window::SpectrumWindow &window)
{
    window.traces().maximumAction()->trigger();
    window.traces().minimumAction()->trigger();
    window.traces().meanAction(3)->trigger();
    window.showWaterfall();
    using Margins = window::WaterfallWindow;
    window.waterfallWindow()->resize(Margins::LeftMargin + 1920 + Margins::RightMargin,
                                     Margins::TopMargin + plot::WaterfallHistory::DefaultCapacity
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
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Pairs with the bare reader at the line's rate (default 3)."),
                                           QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({simOption, secondsOption, repeatsOption, programOption});
    parser.process(app);

    const QString simulator = bench::SimulatorProcess::locate(parser.value(simOption));
    const double seconds = parser.value(secondsOption).toDouble();
    const QString which = parser.value(programOption);

    const int frameLength = sim::AnalyzerStream().frameLength();
    const int framesPerCapture = bench::leastFramesPerCapture(frameLength);
    figure("frame_length_bytes", frameLength);
    figure("least_frames_per_capture", framesPerCapture);

    const int repeats = std::max(1, parser.value(repeatsOption).toInt());
    bool ok = true;
    for (const bench::Program program : {bench::Program::Console, bench::Program::Monitor}) {
        if (which != QLatin1String("both") && which != QLatin1String(bench::ProgramWindow::name(program)))
            continue;
        for (const int times : {1, 5, 10}) {
            const int rate = times * LineRate;
            const double framesPerSecond = double(rate) / frameLength;
            const double sustainedIdeal = framesPerSecond / framesPerCapture;
            const QByteArray name =
                QByteArray(bench::ProgramWindow::name(program)) + "_rate_x" + QByteArray::number(times);
            PairedFigures run;
            if (times == 1) {
                run = pairedWithBareReader(simulator, seconds, repeats,
                                           [&] { return runAutostart(program, simulator, rate, seconds); });
            } else {
                const AutostartFigures figures = runAutostart(program, simulator, rate, seconds);
                run.capturesPerSecond = figures.capturesPerSecond;
                run.cpuPerSecond = figures.cpuPerSecond;
            }
            ok = ok && run.capturesPerSecond > 0 && (times != 1 || run.bareCpuPerSecond > 0);
            figure(name + "_captures_per_s", run.capturesPerSecond, sustainedIdeal);
            figure(name + "_frames_per_capture", framesPerSecond / std::max(run.capturesPerSecond, 1e-9),
                   framesPerCapture);
            if (times == 1)
                cpuFigures(name, run);
            else
                figure(name + "_cpu_s_per_s", run.cpuPerSecond);
        }
        const double framesPerSecond = double(LineRate) / frameLength;
        const PairedFigures survey = pairedWithBareReader(
            simulator, seconds, repeats, [&] { return runAutostart(program, simulator, LineRate, seconds, true); });
        ok = ok && survey.capturesPerSecond > 0 && survey.bareCpuPerSecond > 0;
        const QByteArray name = QByteArray(bench::ProgramWindow::name(program)) + "_survey_rate_x1";
        figure(name + "_captures_per_s", survey.capturesPerSecond, framesPerSecond / framesPerCapture);
        cpuFigures(name, survey);
    }
    return ok ? 0 : 1;
}
