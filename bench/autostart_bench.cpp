// "Автозапуск" of the console and the monitor at the line's rate, on the
// port the program's own start-up finds, beside the sustained ideal (see
// capture_bench: every capture costs at least two frames). Built for Linux
// and for Windows alike, so that tools/windows/bench.sh runs the same
// measurement under wine and on Linux in one run, against one simulator.
//
//   autostart_bench [--seconds S] [--program console|monitor|both]
//                   [--frame-length BYTES] [--offscreen]
//
// --offscreen starts Qt on its offscreen platform (wine passes no QT_*
// variable to a Windows program). One figure per line:
//   NAME_captures_per_s VALUE reference IDEAL ratio RATIO
#include "bench/AutostartRun.h"
#include "bench/ProgramWindow.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <vector>

namespace {

constexpr int LineRate = 11520;

} // namespace

int main(int argc, char *argv[])
{
    std::vector<char *> arguments(argv, argv + argc);
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--offscreen") {
            arguments.push_back(platformOption);
            arguments.push_back(offscreen);
        }
    }
    int qtArgc = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(qtArgc, arguments.data());

    QCommandLineParser parser;
    const QCommandLineOption secondsOption("seconds", "Length of each run.", "S", "10");
    const QCommandLineOption programOption("program", "console, monitor or both.", "NAME", "both");
    const QCommandLineOption frameOption("frame-length", "Bytes of one analyzer frame.", "BYTES", "544");
    const QCommandLineOption offscreenOption("offscreen", "Qt's offscreen platform.");
    parser.addOptions({secondsOption, programOption, frameOption, offscreenOption});
    parser.process(application);
    const double seconds = parser.value(secondsOption).toDouble();
    const QString which = parser.value(programOption);
    const int frameLength = parser.value(frameOption).toInt();
    const double ideal = double(LineRate) / frameLength / bench::leastFramesPerCapture(frameLength);

    bool ok = true;
    for (const bench::Program program : {bench::Program::Console, bench::Program::Monitor}) {
        const char *name = bench::ProgramWindow::name(program);
        if (which != QLatin1String("both") && which != QLatin1String(name))
            continue;
        bench::ProgramWindow window(program);
        if (!window.failure().isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(window.failure()));
            ok = false;
            continue;
        }
        bench::AutostartRun run(window.window(), window.startButton(), window.stopButton());
        const bench::AutostartRun::Result result = run.run(seconds);
        const double perSecond = result.captures / std::max(result.wallSeconds, 1e-9);
        std::printf("%s_captures_per_s %.3f reference %.3f ratio %.3f\n", name, perSecond, ideal, perSecond / ideal);
        std::fflush(stdout);
        ok = ok && result.captures > 0;
    }
    return ok ? 0 : 1;
}
