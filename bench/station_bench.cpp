// km40ctl test on a bench of N simulated receivers at once against one
// receiver alone, in the same run: N = 1, 4, 8. The plan is a line's whole
// check but for the operator's jumpers: identify, write, verify, ADC,
// closed-jumper test, self-test and a spectrum of --frames frames at the
// line's rate. Each N runs --repeats times; the median wall time of a run
// stands beside the median of one unit alone, as a ratio (the goal: 1.2 at
// most). One figure a line: name value [reference ratio].
//
//   station_bench [--frames N] [--repeats N] [--ctl PATH] [--sim PATH]
#include "bench/SimulatorProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray planWith(int frames)
{
    return QStringLiteral(R"({"name": "bench", "steps": [
        {"step": "identify"},
        {"step": "write", "settings": {"relayMode": "trigger", "letter": 2, "arming": false, "tarvel": false}},
        {"step": "verify"},
        {"step": "adc", "min": 900, "max": 1100},
        {"step": "jumper-test", "jumpers": "closed"},
        {"step": "self-test"},
        {"step": "spectrum", "frames": %1, "noiseFloor": {"max": -10}, "mask": {"level": 100}}]})")
        .arg(frames)
        .toUtf8();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One station run on `units` fresh simulators; its wall time in seconds, or
// a negative number when a unit did not pass.
double stationRun(const QString &ctl, const QString &sim, const QString &plan, int units)
{
    QTemporaryDir dir;
    const QString ports = dir.filePath(QStringLiteral("ports"));
    const QString locks = dir.filePath(QStringLiteral("locks"));
    QDir().mkpath(ports);
    QDir().mkpath(locks);
    std::vector<std::unique_ptr<bench::SimulatorProcess>> simulators;
    QStringList arguments{QStringLiteral("test"), QStringLiteral("--plan"), plan, QStringLiteral("--no-prompt"),
                          QStringLiteral("-q")};
    const QStringList models{QStringLiteral("KM40A"), QStringLiteral("KM40B"), QStringLiteral("KM40C")};
    for (int n = 1; n <= units; ++n) {
        const QString port = QStringLiteral("COM%1").arg(n);
        simulators.push_back(std::make_unique<bench::SimulatorProcess>(
            sim, QStringList{QStringLiteral("--model"), models[n % 3]}, ports, port));
        if (!simulators.back()->started())
            return -1;
        arguments << QStringLiteral("-p") << port;
    }
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), ports);
    environment.insert(QStringLiteral("KM40_LOCK_DIR"), locks);
    station.setProcessEnvironment(environment);
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    station.start(ctl, arguments);
    if (!station.waitForFinished(120000) || station.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Spectrum frames."),
                                          QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"), QStringLiteral("Runs of each size."),
                                           QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption ctlOption(QStringLiteral("ctl"), QStringLiteral("km40ctl."), QStringLiteral("PATH"));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("km40sim."), QStringLiteral("PATH"));
    parser.addOptions({framesOption, repeatsOption, ctlOption, simOption});
    parser.process(app);
    const QString ctl = parser.isSet(ctlOption)
        ? parser.value(ctlOption)
        : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../km40ctl/km40ctl"));
    const QString sim = bench::SimulatorProcess::locate(parser.value(simOption));
    const int repeats = std::max(1, parser.value(repeatsOption).toInt());

    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    QFile file(plan);
    if (!file.open(QIODevice::WriteOnly) || file.write(planWith(parser.value(framesOption).toInt())) < 0)
        return 1;
    file.close();

    // The sizes take turns, so that a machine's load drifting over the run
    // weighs on each alike.
    const std::vector<int> sizes{1, 4, 8};
    std::vector<std::vector<double>> times(sizes.size());
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double seconds = stationRun(ctl, sim, plan, sizes[i]);
            if (seconds < 0) {
                std::fprintf(stderr, "station_bench: a run of %d units did not pass\n", sizes[i]);
                return 1;
            }
            times[i].push_back(seconds);
        }
    }
    const double alone = median(times[0]);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [lowest, highest] = std::minmax_element(times[i].begin(), times[i].end());
        std::printf("station_%d_units_s %.3f reference %.3f ratio %.3f (runs %.3f to %.3f s)\n", sizes[i],
                    median(times[i]), alone, median(times[i]) / alone, *lowest, *highest);
    }
    return 0;
}
