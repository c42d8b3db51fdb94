// Start-up of the programs and their memory beside a minimal Qt window.
//
// Start-up: the time from starting a process until its main window has been
// painted for the first time, the console's discovery of its 99 candidate
// ports (the monitor's 30) included. The window class is the program's own,
// started as its main() starts it, in a child process of this bench
// (startup_bench --child console|monitor), with no port present and with
// every candidate port present as a pseudo-terminal. Median of several runs.
// The start-up with every port present stands beside the one with none.
//
// Start-up beside the same-sized window empty (min_window) and with one label.
//
// Peak memory: the real program binaries and min_window, each started
// offscreen with no port present, left for two seconds, then VmHWM; and the
// monitor's window at 3840×2160 beside its designed size.
//
// Run with QT_QPA_PLATFORM=offscreen; one figure per line: name value.
#include "bench/ProcessStatus.h"
#include "bench/PseudoTerminalPorts.h"

#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 7;

class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// A window of the programs' size: empty, or with one label.
class FloorWindow : public QWidget {
public:
    explicit FloorWindow(bool withLabel)
    {
        resize(1059, 554);
        if (withLabel)
            (new QLabel(QStringLiteral("Порт"), this))->move(10, 10);
    }
    void discoverPorts() {}
};

// Shows the window, says so once it is painted, and with `hold` stays until
// it is terminated (for its memory); `size`, when valid, is the window's.
template <typename Form, typename... Args>
int showFirstWindow(QSize size, bool hold, Args... args)
{
    Form form(args...);
    FirstPaint firstPaint;
    form.installEventFilter(&firstPaint);
    form.discoverPorts();
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!firstPaint.painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!firstPaint.painted)
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    // Resized once shown: a window may set its own size as it is shown.
    if (size.isValid())
        form.resize(size);
    return hold ? QCoreApplication::exec() : 0;
}

// startup_bench --child console|monitor|min_window|one_label [--hold [WxH]]
int runChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray kind = argv[2];
    const bool hold = argc > 3 && std::strcmp(argv[3], "--hold") == 0;
    QSize size;
    if (argc > 4) {
        const QList<QByteArray> parts = QByteArray(argv[4]).split('x');
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    if (kind == "console")
        return showFirstWindow<rxpanel::ConsoleWindow>(size, hold);
    if (kind == "monitor")
        return showFirstWindow<monitor::MonitorWindow>(size, hold);
    return showFirstWindow<FloorWindow>(size, hold, kind == "one_label");
}

QProcessEnvironment environmentWithPorts(const QString &portsDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KM40_PORTS_DIR"), portsDir);
    return environment;
}

// Milliseconds from starting the child until it says its window is painted;
// the median of several runs, -1 when a run failed.
double startupMilliseconds(const char *program, const QString &portsDir)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(environmentWithPorts(portsDir));
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(program)});
        while (!child.canReadLine() && child.waitForReadyRead(10000)) {}
        const double milliseconds = clock.nsecsElapsed() / 1e6;
        const bool shown = child.readLine().startsWith("shown");
        child.waitForFinished(10000);
        if (!shown)
            return -1;
        times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long peakRssKib(const QString &binary, const QStringList &arguments, const QString &portsDir)
{
    QProcess child;
    child.setProcessEnvironment(environmentWithPorts(portsDir));
    child.start(binary, arguments);
    if (!child.waitForStarted(5000))
        return -1;
    QThread::msleep(2000);
    const long kib = bench::process_status::statusKib(pid_t(child.processId()), "VmHWM:");
    child.terminate();
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(1000);
    }
    return kib;
}

void figure(const QByteArray &name, double value, double reference)
{
    std::printf("%s %.3f reference %.3f ratio %.3f\n", name.constData(), value, reference,
                reference > 0 ? value / reference : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const bench::PseudoTerminalPorts noPorts(0);
    const bench::PseudoTerminalPorts allPorts(99);
    if (allPorts.count() != 99) {
        std::fprintf(stderr, "startup_bench: could only make %d pseudo-terminals\n", allPorts.count());
        return 1;
    }

    // Start-up, beside the same window empty and with one label.
    const double floorMs = startupMilliseconds("min_window", noPorts.path());
    const double labelMs = startupMilliseconds("one_label", noPorts.path());
    figure("one_label_startup_ms", labelMs, floorMs);
    const QList<std::tuple<QByteArray, const char *, QString>> startups{
        {"rxpanel_startup_ms_no_port", "console", noPorts.path()},
        {"rxpanel_startup_ms_99_ports", "console", allPorts.path()},
        {"monitor_startup_ms_no_port", "monitor", noPorts.path()},
        {"monitor_startup_ms_30_ports", "monitor", allPorts.path()},
    };
    QList<double> startupMs;
    for (const auto &[name, program, ports] : startups) {
        const double milliseconds = startupMilliseconds(program, ports);
        startupMs << milliseconds;
        figure(name + "_to_min_window", milliseconds, floorMs);
        figure(name + "_to_one_label", milliseconds, labelMs);
    }
    // What the ports present cost: one walk of /proc serves the whole
    // discovery, so start-up with every port present stays near the one with none.
    figure("rxpanel_startup_ms_99_ports_to_no_port", startupMs[1], startupMs[0]);
    figure("monitor_startup_ms_30_ports_to_no_port", startupMs[3], startupMs[2]);

    // Peak memory of the real programs beside the floor.
    const QString self = QCoreApplication::applicationFilePath();
    const long floorKib = peakRssKib(QStringLiteral(MIN_WINDOW_PATH), {}, noPorts.path());
    const long rxpanelKib = peakRssKib(QStringLiteral(RXPANEL_PATH), {}, noPorts.path());
    const long monitorKib = peakRssKib(QStringLiteral(MONITOR_PATH), {}, noPorts.path());
    figure("rxpanel_peak_rss_kib", rxpanelKib, floorKib);
    figure("monitor_peak_rss_kib", monitorKib, floorKib);

    // A large window: what it adds beyond the designed size, beside what
    // the same size adds to the empty window (the window's own backing store).
    const QString large = QStringLiteral("3840x2160");
    const auto heldKib = [&](const char *kind, const QString &size) {
        QStringList arguments{QStringLiteral("--child"), QString::fromLatin1(kind), QStringLiteral("--hold")};
        if (!size.isEmpty())
            arguments << size;
        return peakRssKib(self, arguments, noPorts.path());
    };
    const long monitorDesigned = heldKib("monitor", QString());
    const long monitorLarge = heldKib("monitor", large);
    const long floorDesigned = heldKib("min_window", QString());
    const long floorLarge = heldKib("min_window", large);
    figure("monitor_3840x2160_added_mib", (monitorLarge - monitorDesigned) / 1024.0,
           (floorLarge - floorDesigned) / 1024.0);
    std::printf("monitor_3840x2160_added_beyond_backing_store_mib %.1f\n",
                ((monitorLarge - monitorDesigned) - (floorLarge - floorDesigned)) / 1024.0);
    return floorKib > 0 && rxpanelKib > 0 && monitorKib > 0 ? 0 : 1;
}
