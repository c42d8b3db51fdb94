// The console and the monitor of the Windows package under wine, on a real
// desktop (Xvfb with openbox), against km40sim on a pseudo-terminal that the
// prefix takes as a COM port: start-up finds the free port and passes over
// one that another program holds, the console connects and identifies the
// simulated KM40B, analyzer mode and "Автозапуск" plot the known spectrum,
// and closing the window ends the program.
#include "tests/desktop/DesktopProgram.h"
#include "tests/desktop/VirtualDesktop.h"
#include "tests/km40ctl/SimAndCtl.h"
#include "tests/km40ctl/SyncMarker.h"
#include "tests/support/PixelCounts.h"
#include "tests/support/PlotPixels.h"
#include "tests/wine/WinePrefix.h"

#include "plot/PlotGeometry.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>

namespace {

constexpr std::uint8_t KnownSample = 0xE0; // every sample of the known spectrum

// The windows' places: the buttons (middles, client coordinates), the
// console's model text and analyzer group, the plots' zero levels.
constexpr QPoint ConsoleConnect{300, 247};
constexpr QPoint ConsoleAnalyzerMode{420, 191};
constexpr QPoint ConsoleAutostart{667, 56};
constexpr QPoint ConsoleStop{667, 184};
constexpr QRect ConsoleModelText{456, 236, 120, 20};
constexpr QRect ConsoleAnalyzerGroup{600, 8, 137, 297};
constexpr int ConsoleZeroLevel = 350;
constexpr QPoint MonitorAutostart{509, 56};
constexpr QPoint MonitorStop{637, 56};
constexpr int MonitorZeroLevel = 240;

QByteArray knownSpectrum(int frames)
{
    return (QByteArray("\x81\x01\x00", 3) + syncMarker() + QByteArray(512, char(KnownSample))).repeated(frames);
}

// The known spectrum's trace: one green line at its samples' height across
// the plot, and no green anywhere else in the plot's band.
bool showsKnownTrace(const QImage &shot, int zeroLevel)
{
    const int traceRow = zeroLevel + plot::PlotGeometry::sampleHeight(KnownSample);
    const int first = plot::PlotGeometry::GridLeft + plot::PlotGeometry::TraceStep;
    // The monitor's window ends before the trace does, as designed.
    const int last = std::min(shot.width() - 1,
                              plot::PlotGeometry::GridLeft
                                  + plot::PlotGeometry::TraceStep * (plot::PlotGeometry::TraceSampleCount - 1));
    if (shot.height() <= zeroLevel + plot::PlotGeometry::MaxHeight)
        return false;
    int onTrace = 0;
    int elsewhere = 0;
    for (int y = zeroLevel - plot::PlotGeometry::MaxHeight; y <= zeroLevel + plot::PlotGeometry::MaxHeight; ++y)
        for (int x = first; x <= last; ++x)
            (y == traceRow ? onTrace : elsewhere) += pixel(shot, x, y) == Green;
    return onTrace >= last - first && elsewhere == 0;
}

bool waitFor(const DesktopProgram &window, const std::function<bool(const QImage &)> &shows, int seconds = 20)
{
    for (int attempt = 0; attempt < seconds * 5; ++attempt) {
        if (shows(window.grab()))
            return true;
        QThread::msleep(200);
    }
    return false;
}

void saveScreenshot(const DesktopProgram &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KM40_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        window.grab().save(folder + u'/' + name);
}

} // namespace

class WineWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void consoleConnectsAndPlots_data();
    void consoleConnectsAndPlots();
    void monitorPlots();

private:
    // A program of the package, its simulator's line linked as COM1.
    ProgramLaunch launchOf(const QString &program);

    std::optional<WinePrefix> prefix_;
    QTemporaryDir files_;
};

void WineWindowsTest::initTestCase()
{
    prefix_.emplace();
    QVERIFY2(prefix_->failure().isEmpty(), qPrintable(prefix_->failure()));
    QFile recording(files_.filePath("known.raw"));
    QVERIFY(recording.open(QIODevice::WriteOnly));
    recording.write(knownSpectrum(4));
}

ProgramLaunch WineWindowsTest::launchOf(const QString &program)
{
    ProgramLaunch launch;
    launch.program = prefix_->runner();
    launch.arguments = prefix_->arguments(program, {});
    launch.usePorts = [this](const QString &portsDir, QProcessEnvironment &environment) {
        environment = prefix_->environment(environment);
        return prefix_->linkPorts({{QStringLiteral("COM1"), lineOf(portsDir)}});
    };
    return launch;
}

void WineWindowsTest::consoleConnectsAndPlots_data()
{
    QTest::addColumn<bool>("firstPortHeld");
    QTest::newRow("COM1 free") << false;
    QTest::newRow("COM1 held by another program, COM2 free") << true;
}

void WineWindowsTest::consoleConnectsAndPlots()
{
    QFETCH(bool, firstPortHeld);
    const VirtualDesktop desktop(QSize(1920, 1080));
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));

    // Another program on COM1: km40ctl.exe capturing from a receiver that
    // streams. The console must pass it over at start-up and open COM2.
    // (Linking the ports restarts wine: the holder starts after it.)
    std::optional<RunningSimulator> other;
    QProcess holder;
    if (firstPortHeld) {
        other.emplace(QStringList{"--analyzer"});
        QVERIFY(other->isReady());
    }
    ProgramLaunch launch;
    launch.program = prefix_->runner();
    launch.arguments = prefix_->arguments("km40-rxpanel", {});
    launch.usePorts = [&](const QString &portsDir, QProcessEnvironment &environment) {
        environment = prefix_->environment(environment);
        QList<QPair<QString, QString>> ports{{firstPortHeld ? "COM2" : "COM1", lineOf(portsDir)}};
        if (firstPortHeld)
            ports << qMakePair(QStringLiteral("COM1"), lineOf(other->portsDir()));
        if (!prefix_->linkPorts(ports))
            return false;
        if (!firstPortHeld)
            return true;
        // On the desktop's display: the first program of a wine session
        // makes its desktop, which windows need.
        holder.setProcessEnvironment(environment);
        prefix_->start(holder, "km40ctl", {"capture", "-p", "COM1", "-n", "100000", "-v", "--csv", "NUL"});
        holder.waitForStarted(10000);
        // It holds the port once its reads show in its wire log.
        QByteArray log;
        for (int wait = 0; wait < 300 && !log.contains("RX") && holder.state() != QProcess::NotRunning; ++wait) {
            holder.waitForReadyRead(100);
            log += holder.readAllStandardError();
        }
        return log.contains("RX");
    };
    DesktopProgram window(desktop, launch, {"--model", "KM40B", "--replay", files_.filePath("known.raw")});
    QVERIFY2(window.failure().isEmpty(), qPrintable(window.failure()));

    window.click(ConsoleConnect);
    QVERIFY2(waitFor(window, [](const QImage &shot) { return inkIn(shot, ConsoleModelText) > 20; }),
             "no model text after the connect");
    window.click(ConsoleAnalyzerMode);
    QVERIFY2(waitFor(window, [](const QImage &shot) { return inkIn(shot, ConsoleAnalyzerGroup) > 100; }),
             "no analyzer group");
    window.click(ConsoleAutostart);
    QVERIFY2(waitFor(window, [](const QImage &shot) { return showsKnownTrace(shot, ConsoleZeroLevel); }),
             "the known spectrum is not plotted");
    window.click(ConsoleStop);
    QThread::msleep(1000);
    if (!firstPortHeld)
        saveScreenshot(window, "windows-rxpanel.png");

    window.closeByWindowManager();
    int exitCode = -1;
    QVERIFY2(window.waitForExit(20000, &exitCode), "closing the window did not end the program");
    QCOMPARE(exitCode, 0);
    if (firstPortHeld) {
        QCOMPARE(holder.state(), QProcess::Running); // never disturbed
        holder.kill();
        holder.waitForFinished(5000);
    }
}

void WineWindowsTest::monitorPlots()
{
    const VirtualDesktop desktop(QSize(1920, 1080));
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    DesktopProgram window(desktop, launchOf("km40-monitor"), {"--analyzer", "--replay", files_.filePath("known.raw")});
    QVERIFY2(window.failure().isEmpty(), qPrintable(window.failure()));
    window.click(MonitorAutostart);
    QVERIFY2(waitFor(window, [](const QImage &shot) { return showsKnownTrace(shot, MonitorZeroLevel); }),
             "the known spectrum is not plotted");
    window.click(MonitorStop);
    QThread::msleep(1000);
    saveScreenshot(window, "windows-monitor.png");
    window.closeByWindowManager();
    int exitCode = -1;
    QVERIFY2(window.waitForExit(20000, &exitCode), "closing the window did not end the program");
    QCOMPARE(exitCode, 0);
}

QTEST_GUILESS_MAIN(WineWindowsTest)
#include "tst_wine_windows.moc"
