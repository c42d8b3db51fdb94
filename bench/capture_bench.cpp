// Captures per second of "Автозапуск" in the console and the monitor against
// the simulated receiver, at full speed (--rate 0) and at the line's real
// rate, beside the ideal that the capture rules allow at that rate and beside
// the capture loop alone (no window); the CPU that "Автозапуск" takes; and the
// time scan and plot take per capture. One figure per line: name value.
//
//   capture_bench [--seconds S] [--program console|monitor|both] [--sim PATH]
//
// Run it with QT_QPA_PLATFORM=offscreen. CPU figures are of this process
// only (the window, its capture and its offscreen painting), not of the
// simulator.
#include "bench/AutostartRun.h"
#include "bench/CaptureModel.h"
#include "bench/ProgramWindow.h"
#include "bench/SimulatorProcess.h"

#include "rxpanel/ConsoleWindow.h"
#include "seriallink/SerialPort.h"
#include "sim/AnalyzerStream.h"
#include "spectrum/CaptureLoop.h"
#include "spectrum/FrameCapture.h"
#include "spectrum/SpectrumPlot.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

constexpr int LineRate = 11520;

void figure(const QByteArray &name, double value)
{
    std::printf("%s %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

// The stream of the simulated receiver, as it would run for a while.
QByteArray simulatedStream(int frames)
{
    sim::AnalyzerStream stream;
    QByteArray bytes;
    for (int k = 0; k < frames; ++k)
        bytes += stream.nextFrame(double(k) * stream.frameLength() / LineRate);
    return bytes;
}

struct LibraryCost {
    double blocksPerCapture;
    double millisecondsPerCapture;
};

// What runCapture and the plot do beside the line, with the line replaced by
// a simulated stream in memory: copy a block in, scan it, until the frame is
// complete; then plot. Every starting offset within a frame is taken alike,
// as the model takes them.
LibraryCost scanAndPlotCost(int frameLength)
{
    const int rounds = 20;
    const QByteArray stream = simulatedStream(rounds + 8);
    spectrum::FrameCapture capture;
    spectrum::SpectrumPlot plot(spectrum::PlotGeometry(320, 350));
    seriallink::RxBlock block{};
    long blocks = 0;
    int captures = 0;

    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        for (int phase = 0; phase < frameLength; ++phase) {
            qsizetype offset = qsizetype(round) * frameLength + phase;
            capture.begin();
            for (;;) {
                std::memcpy(block.data(), stream.constData() + offset, block.size());
                offset += qsizetype(block.size());
                ++blocks;
                if (capture.scanBlock(block, {}) == spectrum::FrameCapture::BlockEnd::FrameComplete
                    || capture.endsAfterBlock())
                    break;
            }
            plot.plot(capture.Samples);
            ++captures;
        }
    }
    return {double(blocks) / captures, clock.nsecsElapsed() / 1e6 / captures};
}

// Runs `work` on a port open on a streaming simulator at `rate`; 0 when the
// simulator or the port did not come up.
template <typename Work>
double onStreamingPort(const QString &simulator, int rate, Work &&work)
{
    bench::SimulatorProcess sim(simulator, {QStringLiteral("--analyzer"), QStringLiteral("--rate"), QString::number(rate)});
    if (!sim.started())
        return 0;
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    seriallink::SerialPort port;
    port.setPortNumber(1);
    port.OpenPort(QStringLiteral("COM1"));
    if (port.PortNumber() == 0)
        return 0;
    port.ReadPort();   // the stream starts when the line opens
    return work(port);
}

constexpr int MeasureMs = 3000;

// How fast a plain reader takes the stream, block after block with nothing
// else to do.
double readBytesPerSecond(const QString &simulator, int rate)
{
    return onStreamingPort(simulator, rate, [](seriallink::SerialPort &port) {
        long bytes = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < MeasureMs)
            bytes += port.ReadPort();
        return bytes / (clock.nsecsElapsed() / 1e9);
    });
}

// Captures per second of the capture loop alone, back to back: purge, read
// and scan until the frame is complete; no window, no plot.
double bareCapturesPerSecond(const QString &simulator, int rate)
{
    return onStreamingPort(simulator, rate, [](seriallink::SerialPort &port) {
        spectrum::FrameCapture capture;
        int captures = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < MeasureMs) {
            spectrum::runCapture(port, capture, {});
            ++captures;
        }
        return captures / (clock.nsecsElapsed() / 1e9);
    });
}

bool runAutostart(bench::Program program, const QString &simulator, int rate, double seconds, const char *prefix)
{
    QStringList options{QStringLiteral("--rate"), QString::number(rate)};
    if (program == bench::Program::Monitor)
        options << QStringLiteral("--analyzer");
    bench::SimulatorProcess sim(simulator, options);
    if (!sim.started()) {
        std::fprintf(stderr, "capture_bench: the simulator %s did not start\n", qPrintable(simulator));
        return false;
    }
    qputenv("KM40_PORTS_DIR", sim.portsDir().toLocal8Bit());
    bench::ProgramWindow window(program);
    if (!window.failure().isEmpty()) {
        std::fprintf(stderr, "capture_bench: %s\n", qPrintable(window.failure()));
        return false;
    }
    bench::AutostartRun run(window.window(), window.startButton(), window.stopButton());
    const bench::AutostartRun::Result result = run.run(seconds);

    const QByteArray name = QByteArray(bench::ProgramWindow::name(program)) + '_' + prefix;
    figure(name + "_captures_per_s", result.captures / result.wallSeconds);
    figure(name + "_cpu_s_per_s", result.cpuSeconds / result.wallSeconds);
    return result.captures > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Capture rate and cost of \"Автозапуск\" (run with QT_QPA_PLATFORM=offscreen)."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("km40sim to run (default: the one built beside)."), QStringLiteral("PATH"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each run (default 10)."), QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("console, monitor or both (default both)."), QStringLiteral("NAME"), QStringLiteral("both"));
    parser.addOptions({simOption, secondsOption, programOption});
    parser.process(app);

    const QString simulator = bench::SimulatorProcess::locate(parser.value(simOption));
    const double seconds = parser.value(secondsOption).toDouble();
    const QString which = parser.value(programOption);

    const int frameLength = sim::AnalyzerStream().frameLength();
    const bench::CaptureModel model(frameLength);
    const LibraryCost cost = scanAndPlotCost(frameLength);
    figure("frame_length_bytes", frameLength);
    figure("model_blocks_per_capture", model.meanBlocksPerCapture());
    figure("scanned_blocks_per_capture", cost.blocksPerCapture);
    figure("scan_plus_plot_ms_per_capture", cost.millisecondsPerCapture);

    bool ok = true;
    for (const int rate : {0, LineRate}) {
        const QByteArray prefix = rate == 0 ? "rate0" : "line_rate";
        const double bytesPerSecond = readBytesPerSecond(simulator, rate);
        ok = ok && bytesPerSecond > 0;
        figure(prefix + "_read_bytes_per_s", bytesPerSecond);
        // At full speed the line's rate is what a reader gets out of it.
        figure(prefix + "_ideal_captures_per_s", model.idealCapturesPerSecond(rate == 0 ? bytesPerSecond : rate));
        figure(prefix + "_bare_captures_per_s", bareCapturesPerSecond(simulator, rate));
    }

    for (const bench::Program program : {bench::Program::Console, bench::Program::Monitor}) {
        if (which != QLatin1String("both") && which != QLatin1String(bench::ProgramWindow::name(program)))
            continue;
        ok = runAutostart(program, simulator, 0, seconds, "rate0") && ok;
        ok = runAutostart(program, simulator, LineRate, seconds, "line_rate") && ok;
    }
    return ok ? 0 : 1;
}
