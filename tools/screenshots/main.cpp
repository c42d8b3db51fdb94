// Screenshots of both windows as a user sees them, each at work on the
// simulated receiver: km40screenshots <output directory>
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "sim/PtyLine.h"
#include "sim/Simulator.h"
#include "window/DesignStyle.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

// A simulated receiver on its own thread, linked as COM1 of `portsDir`.
class SimulatedReceiver {
public:
    // The link is made before the thread starts, so COM1 is there as soon as the constructor
    // returns.
    SimulatedReceiver(const QString &portsDir, const sim::SimulatorSettings &settings)
        : simulator_(line_, settings)
    {
        line_.linkAs(portsDir, QStringLiteral("COM1"));
        thread_ = std::thread([this] { simulator_.run(); });
    }
    ~SimulatedReceiver()
    {
        // The stop request must come before join(), which waits for run() to return. A thread
        // destroyed unjoined would terminate the program.
        simulator_.requestStop();
        thread_.join();
    }

private:
    // The order matters: simulator_ is built on line_, so line_ must be made first and destroyed
    // last.
    sim::PtyLine line_;
    sim::Simulator simulator_;
    std::thread thread_;
};

// `name` must be the object name of a button in the form, as callers click the result directly.
QPushButton *button(QWidget &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

// Runs "Автозапуск" for `ms` milliseconds, then "Стоп".
void runAutostart(QWidget &form, const char *autostart, const char *stop, int ms)
{
    // The timer is set before the click because main() never runs app.exec(): it can fire only
    // while the click itself processes events.
    QTimer::singleShot(ms, &form, [&form, stop] { button(form, stop)->click(); });
    button(form, autostart)->click();
}

bool save(QWidget &form, const QString &path)
{
    const bool saved = form.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    window::applyDesignStyle();
    const QString outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outputDir);
    QTemporaryDir portsDir;
    qputenv("KM40_PORTS_DIR", portsDir.path().toLocal8Bit());
    bool ok = true;

    {
        // The block destroys the console first, then stops the receiver, before the next receiver
        // links its own COM1 in the same folder.
        SimulatedReceiver receiver(portsDir.path(), sim::SimulatorSettings{});
        rxpanel::ConsoleWindow console;
        console.discoverPorts();
        console.show();
        button(console, "Button12")->click(); // connect: a KM40B
        button(console, "Button8")->click(); // analyzer mode
        runAutostart(console, "Button3", "Button4", 2500);
        ok &= save(console, outputDir + QStringLiteral("/rxpanel.png"));
        console.close();
    }
    {
        sim::SimulatorSettings settings;
        // The monitor's receiver starts in analyzer mode, so no button is clicked for it as in the
        // console.
        settings.analyzerAtStart = true;
        settings.stream.buttonByte = 0x02;
        SimulatedReceiver receiver(portsDir.path(), settings);
        monitor::MonitorWindow monitor;
        monitor.discoverPorts();
        monitor.show();
        runAutostart(monitor, "Button3", "Button2", 2500);
        ok &= save(monitor, outputDir + QStringLiteral("/monitor.png"));
        monitor.close();
    }
    return ok ? 0 : 1;
}
