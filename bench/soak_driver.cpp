// One program's window under "Автозапуск" for a long while, watching its own
// memory and open files: soak_driver console|monitor SECONDS [INTERVAL_S].
// The port is the one the program's start-up finds through KM40_PORTS_DIR.
//
// Prints a sample line every interval, then the growth since the end of the
// warm-up (the first fifth of the run). Exits 1 on a leak: resident memory
// grown by more than SOAK_RSS_BOUND_KIB (default 2048), or any open file
// more than at the end of the warm-up; or when no capture ran at all.
#include "bench/AutostartRun.h"
#include "bench/ProcessStatus.h"
#include "bench/ProgramWindow.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
    double seconds;
    long rssKib;
    int fds;
    int captures;
};

Sample takeSample(double seconds, int captures)
{
    return {seconds, bench::process_status::statusKib(0, "VmRSS:"), bench::process_status::openFdCount(), captures};
}

void printSample(const char *name, const Sample &sample)
{
    std::printf("%s t=%.0fs rss_kib=%ld fds=%d captures=%d\n", name, sample.seconds, sample.rssKib, sample.fds,
                sample.captures);
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: soak_driver console|monitor SECONDS [INTERVAL_S]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return usage();
    const bool console = std::strcmp(argv[1], "console") == 0;
    if (!console && std::strcmp(argv[1], "monitor") != 0)
        return usage();
    const double seconds = std::atof(argv[2]);
    const double interval = argc > 3 ? std::atof(argv[3]) : 5;
    const char *bound = std::getenv("SOAK_RSS_BOUND_KIB");
    const long rssBoundKib = bound ? std::atol(bound) : 2048;
    if (seconds <= 0 || interval <= 0)
        return usage();

    const bench::Program program = console ? bench::Program::Console : bench::Program::Monitor;
    const char *name = bench::ProgramWindow::name(program);
    bench::ProgramWindow window(program);
    if (!window.failure().isEmpty()) {
        std::printf("%s FAIL: %s\n", name, qPrintable(window.failure()));
        return 1;
    }

    std::vector<Sample> samples;
    bench::AutostartRun run(window.window(), window.startButton(), window.stopButton());
    run.sampleEvery(int(interval * 1000), [&](double at, int captures) {
        samples.push_back(takeSample(at, captures));
        printSample(name, samples.back());
    });
    const bench::AutostartRun::Result result = run.run(seconds);
    samples.push_back(takeSample(result.wallSeconds, result.captures));
    printSample(name, samples.back());

    const double warmUp = seconds / 5;
    const Sample &base =
        *std::find_if(samples.begin(), samples.end(), [warmUp](const Sample &s) { return s.seconds >= warmUp; });
    const Sample &last = samples.back();
    const long rssGrowth = last.rssKib - base.rssKib;
    const int fdGrowth = last.fds - base.fds;
    const bool leak = rssGrowth > rssBoundKib || fdGrowth > 0;
    const bool idle = result.captures == 0;

    std::printf("%s rss_growth_kib %ld (bound %ld, from t=%.0fs) fd_growth %d captures %d captures_per_s %.2f "
                "cpu_s_per_s %.3f peak_rss_kib %ld %s\n",
                name, rssGrowth, rssBoundKib, base.seconds, fdGrowth, result.captures,
                result.captures / result.wallSeconds, result.cpuSeconds / result.wallSeconds,
                bench::process_status::statusKib(0, "VmHWM:"),
                leak       ? "FAIL: leak"
                    : idle ? "FAIL: no capture ran"
                           : "PASS");
    return leak || idle ? 1 : 0;
}
