// Start-up of the programs and their memory beside a minimal Qt window.
//
// Start-up: the time from starting a process until its main window has been
// painted for the first time, the console's discovery of its 99 candidate
// ports (the monitor's 30) included. The window class is the program's own,
// started as its main() starts it, in a child process of this bench
// (startup_bench --child console|monitor), with no port present and with
// every candidate port present as a pseudo-terminal. Median of several runs.
//
// Peak memory: the real program binaries and min_window, each started
// offscreen with no port present, left for two seconds, then VmHWM.
//
// Run with QT_QPA_PLATFORM=offscreen; one figure per line: name value.
#include "bench/ProcessStatus.h"
#include "bench/PseudoTerminalPorts.h"

#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 7;

void figure(const QByteArray &name, double value)
{
    std::printf("%s %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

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

template <typename Form>
int showFirstWindow()
{
    Form form;
    FirstPaint firstPaint;
    form.installEventFilter(&firstPaint);
    form.FormCreate();
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!firstPaint.painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!firstPaint.painted)
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

int runChild(int argc, char *argv[], const char *program)
{
    QApplication app(argc, argv);
    return std::strcmp(program, "console") == 0 ? showFirstWindow<rxpanel::TForm1>()
                                                : showFirstWindow<monitor::TForm1>();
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
        while (!child.canReadLine() && child.waitForReadyRead(10000)) {
        }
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

long peakRssKib(const QString &binary, const QString &portsDir)
{
    QProcess child;
    child.setProcessEnvironment(environmentWithPorts(portsDir));
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(binary, {});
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

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    const bench::PseudoTerminalPorts noPorts(0);
    const bench::PseudoTerminalPorts allPorts(99);
    if (allPorts.count() != 99) {
        std::fprintf(stderr, "startup_bench: could only make %d pseudo-terminals\n", allPorts.count());
        return 1;
    }

    figure("rxpanel_startup_ms_no_port", startupMilliseconds("console", noPorts.path()));
    figure("rxpanel_startup_ms_99_ports", startupMilliseconds("console", allPorts.path()));
    figure("monitor_startup_ms_no_port", startupMilliseconds("monitor", noPorts.path()));
    figure("monitor_startup_ms_30_ports", startupMilliseconds("monitor", allPorts.path()));

    const long floorKib = peakRssKib(QStringLiteral(MIN_WINDOW_PATH), noPorts.path());
    const long rxpanelKib = peakRssKib(QStringLiteral(RXPANEL_PATH), noPorts.path());
    const long monitorKib = peakRssKib(QStringLiteral(MONITOR_PATH), noPorts.path());
    figure("floor_peak_rss_kib", floorKib);
    figure("rxpanel_peak_rss_kib", rxpanelKib);
    figure("monitor_peak_rss_kib", monitorKib);
    figure("rxpanel_peak_rss_to_floor", double(rxpanelKib) / floorKib);
    figure("monitor_peak_rss_to_floor", double(monitorKib) / floorKib);
    return floorKib > 0 && rxpanelKib > 0 && monitorKib > 0 ? 0 : 1;
}
