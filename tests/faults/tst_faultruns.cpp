// What a technician meets in the field, run end to end against the simulated
// receiver: a pulled cable in every state of both programs, a stalled,
// broken-off or garbled stream, a storm of clicks, a late receiver, a port
// that another program holds, and a window closed in the middle of every
// kind of operation. No crash, no hang, and a waiting program idles.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/CpuClock.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/SimulatorThread.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A simulated receiver linked as COM1 of a fresh port directory.
struct Receiver {
    explicit Receiver(const sim::SimulatorSettings &settings)
        : simulator(settings)
    {
        dir.link(QStringLiteral("COM1"), simulator.slavePath());
    }
    SimulatorThread simulator;
    PortsDir dir;
};

sim::SimulatorSettings streaming()
{
    sim::SimulatorSettings settings;
    settings.analyzerAtStart = true;
    return settings;
}

// Another program holding a port: one that locks it, or one that only has
// it open, as a terminal program or a getty would.
class PortHolder {
public:
    enum Kind { Locking, PlainOpen };
    explicit PortHolder(const QString &device, Kind kind = Locking)
        : fd_(::open(qPrintable(device), O_RDWR | O_NOCTTY))
    {
        if (fd_ >= 0 && kind == Locking)
            ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    ~PortHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool holds() const { return fd_ >= 0; }

private:
    int fd_;
};

// Runs "Автозапуск" in `form` until `stopAfterMs`, then "Стоп"; returns the
// processor load over the last second before "Стоп".
template <typename Form>
double autostartLoad(Form &form, QPushButton *autostart, QPushButton *stop, int stopAfterMs)
{
    CpuClock clock;
    QTimer::singleShot(stopAfterMs - 1000, &form, [&] { clock.restart(); });
    double load = -1;
    QTimer::singleShot(stopAfterMs, &form, [&] {
        load = clock.load();
        stop->click();
    });
    autostart->click();
    return load;
}

void enterAnalyzerView(rxpanel::ConsoleWindow &form)
{
    buttonNamed(form, "Button12")->click();
    buttonNamed(form, "Button8")->click();
}

using SteadyClock = std::chrono::steady_clock;

qint64 millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// A receiver that hangs up in the middle of a command: the line goes away
// as soon as the first command frame has arrived.
class HangUpAtFirstCommand {
public:
    explicit HangUpAtFirstCommand(sim::PtyLine &line)
        : thread_([this, &line] {
            line.receive(5000, 5); // the shortest frame: letter, code, CR LF
            hungUpAt_ = SteadyClock::now();
            line.hangUp();
            hungUp_ = true;
        })
    {}
    ~HangUpAtFirstCommand() { thread_.join(); }
    bool hungUp() const { return hungUp_; }
    SteadyClock::time_point hungUpAt() const { return hungUpAt_; }

private:
    std::atomic<bool> hungUp_{false};
    SteadyClock::time_point hungUpAt_;
    std::thread thread_;
};

// One program's window as a fault run drives and reads it.
struct ProgramUnderTest {
    std::unique_ptr<window::SpectrumWindow> window;
    QLineEdit *status = nullptr;
    window::PortListBox *portList = nullptr;
    QPushButton *start = nullptr;
    QPushButton *autostart = nullptr;
    QPushButton *stop = nullptr;
    std::function<QString()> portName; // of the open port, empty when closed
    std::function<void()> connectReceiver; // empty for the monitor

    static ProgramUnderTest make(const QString &program)
    {
        ProgramUnderTest p;
        if (program == QLatin1String("console")) {
            auto form = std::make_unique<rxpanel::ConsoleWindow>();
            form->discoverPorts();
            rxpanel::ConsoleWindow *f = form.get();
            p.status = editNamed(*f, "Edit2");
            p.portList = controlOf<window::PortListBox>(*f, "ComboBox2");
            p.start = buttonNamed(*f, "Button5");
            p.autostart = buttonNamed(*f, "Button3");
            p.stop = buttonNamed(*f, "Button4");
            p.portName = [f] { return f->port().portName(); };
            p.connectReceiver = [f] { buttonNamed(*f, "Button12")->click(); };
            p.window = std::move(form);
        } else {
            auto form = std::make_unique<monitor::MonitorWindow>();
            form->discoverPorts();
            monitor::MonitorWindow *f = form.get();
            p.status = editNamed(*f, "Edit2");
            p.portList = controlOf<window::PortListBox>(*f, "ComboBox2");
            p.start = buttonNamed(*f, "Button1");
            p.autostart = buttonNamed(*f, "Button3");
            p.stop = buttonNamed(*f, "Button2");
            p.portName = [f] { return f->port().portName(); };
            p.window = std::move(form);
        }
        p.window->show();
        return p;
    }
};

} // namespace

class FaultRunsTest : public QObject {
    Q_OBJECT

private slots:
    void lineGoesAwayInEachState_data();
    void lineGoesAwayInEachState();
    void clickStormOnStart();
    void streamThatStopsMidFramePlotsNothingStale();
    void faultyStreamWaitsIdleUntilStop_data();
    void faultyStreamWaitsIdleUntilStop();
    void receiverLaterThanTheReadTimeOut();
    void portHeldByAnotherProgram();
    void consoleClosedDuringEachOperation_data();
    void consoleClosedDuringEachOperation();
    void monitorClosedDuringAutostart();
};

void FaultRunsTest::lineGoesAwayInEachState_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("state");
    for (const char *program : {"console", "monitor"})
        for (const char *state : {"idle", "command", "Старт", "Автозапуск"}) {
            if (QByteArray(program) == "monitor" && QByteArray(state) == "command")
                continue; // the monitor sends no commands
            QTest::addRow("%s, %s", program, state) << QString::fromLatin1(program) << QString::fromUtf8(state);
        }
}

// The receiver goes away (pulled cable, km40sim's hang-up) while the program
// is idle, in a command, or capturing: within 2 s the port is closed and the
// status line says so, a capture ends as after "Стоп", the program idles,
// and picking the port again once the receiver is back reopens it.
void FaultRunsTest::lineGoesAwayInEachState()
{
    QFETCH(QString, program);
    QFETCH(QString, state);
    const bool console = program == QLatin1String("console");
    const bool inCommand = state == QLatin1String("command");
    const bool inStart = state == QLatin1String("Старт");
    const bool inAutostart = state == QLatin1String("Автозапуск");

    // The capture states need time to reach the stream; the idle one waits.
    sim::SimulatorSettings settings;
    settings.analyzerAtStart = !console;
    settings.stallAfterFrames = inStart ? 0 : -1; // "Старт" on a silent line runs until the line goes
    settings.hangUpAfterMs = console && !state.startsWith(QLatin1String("idle")) ? 2500 : 1500;
    PortsDir dir;
    std::unique_ptr<SimulatorThread> simulator;
    std::unique_ptr<sim::PtyLine> line;
    if (inCommand) {
        line = std::make_unique<sim::PtyLine>();
        dir.link(QStringLiteral("COM1"), line->slavePath());
    } else {
        simulator = std::make_unique<SimulatorThread>(settings);
        dir.link(QStringLiteral("COM1"), simulator->slavePath());
    }
    const SteadyClock::time_point simulatorStart = SteadyClock::now();

    ProgramUnderTest p = ProgramUnderTest::make(program);
    QCOMPARE(p.portName(), QStringLiteral("COM1"));
    QStringList statusTexts;
    qint64 reportedAt = -1;
    QObject::connect(p.status, &QLineEdit::textChanged, p.window.get(), [&](const QString &text) {
        statusTexts << text;
        if (text == QStringLiteral("COM порт не подключен") && reportedAt < 0)
            reportedAt = millisecondsSince(simulatorStart);
    });
    if (console && (inStart || inAutostart))
        enterAnalyzerView(*static_cast<rxpanel::ConsoleWindow *>(p.window.get()));

    // Bounds the run should the loss go unnoticed.
    QTimer::singleShot(8000, p.window.get(), [&] { p.window->capture().stop(); });
    qint64 hungUpAt = settings.hangUpAfterMs;
    if (inCommand) {
        HangUpAtFirstCommand hangUp(*line);
        p.connectReceiver();
        QVERIFY(hangUp.hungUp());
        hungUpAt = std::chrono::duration_cast<std::chrono::milliseconds>(hangUp.hungUpAt() - simulatorStart).count();
        // The command keeps its own outcome; the loss is reported after it.
        const qsizetype outcome = statusTexts.indexOf(QStringLiteral("Плата не подтверждает команду подключения"));
        QVERIFY2(outcome >= 0 && outcome < statusTexts.size() - 1, qPrintable(statusTexts.join(QLatin1String(" | "))));
    } else if (inStart) {
        p.start->click();
    } else if (inAutostart) {
        p.autostart->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(reportedAt >= 0, 5000);

    QVERIFY2(reportedAt - hungUpAt < 2000, qPrintable(QStringLiteral("noticed %1 ms late").arg(reportedAt - hungUpAt)));
    QCOMPARE(p.status->text(), QStringLiteral("COM порт не подключен"));
    QVERIFY(p.portName().isEmpty());
    QCOMPARE(p.window->capturesRunning(), 0);
    // The controls are those after "Стоп" (or after the command).
    QVERIFY(!p.stop->isEnabled());
    QVERIFY(p.portList->isEnabled());
    if (!console || inStart || inAutostart) {
        QVERIFY(p.autostart->isEnabled());
        QVERIFY(p.start->isEnabled());
    }
    if (console && inAutostart) {
        auto *form = static_cast<rxpanel::ConsoleWindow *>(p.window.get());
        QVERIFY(buttonNamed(*form, "Button12")->isEnabled());
        QVERIFY(!buttonNamed(*form, "Button1")->isEnabled());
        QVERIFY(!buttonNamed(*form, "Button8")->isEnabled());
    }
    if (console) {
        const QColor background = p.status->palette().color(QPalette::Base);
        QCOMPARE(background.rgb(), qRgb(255, 0, 255)); // "red"
    }

    CpuClock idle;
    QTest::qWait(1000);
    QVERIFY2(idle.load() < 0.1, qPrintable(QString::number(idle.load())));

    // The receiver comes back under the same name; the user picks it again.
    simulator.reset();
    line.reset();
    dir.unlink(QStringLiteral("COM1"));
    SimulatorThread returned(sim::SimulatorSettings{});
    QVERIFY(dir.link(QStringLiteral("COM1"), returned.slavePath()));
    QCOMPARE(p.portList->currentText(), QStringLiteral("COM1"));
    pickEntry(*p.portList, p.portList->findText(QStringLiteral("COM1")));
    QCOMPARE(p.status->text(), QStringLiteral("Подключен порт COM1"));
    QCOMPARE(p.portName(), QStringLiteral("COM1"));
}

// Thousands of "Старт" clicks pile up while a capture waits on a silent
// line: each would start a capture nested in the one running, until the
// stack gave out. Past the floor they are ignored.
void FaultRunsTest::clickStormOnStart()
{
    sim::SimulatorSettings settings;
    settings.stallAfterFrames = 0; // analyzer mode, but the stream never comes
    Receiver receiver(settings);
    rxpanel::ConsoleWindow form;
    form.discoverPorts();
    form.show();
    enterAnalyzerView(form);
    QVERIFY(buttonNamed(form, "Button5")->isEnabled());

    // Clicks as fast as the program takes them: before each click the next
    // round is queued, so that a capture that the click starts dispatches it
    // from its event pump and the clicking goes on nested inside it.
    int clicksLeft = 10000;
    int deepest = 0;
    std::function<void()> clickAgain = [&] {
        while (clicksLeft > 0) {
            --clicksLeft;
            QMetaObject::invokeMethod(&form, clickAgain, Qt::QueuedConnection);
            buttonNamed(form, "Button5")->click();
            deepest = std::max(deepest, form.capturesRunning());
        }
    };
    QMetaObject::invokeMethod(&form, clickAgain, Qt::QueuedConnection);
    bool responsive = false;
    QElapsedTimer closing;
    QTimer::singleShot(1500, &form, [&] {
        responsive = clicksLeft == 0;
        deepest = std::max(deepest, form.capturesRunning());
        closing.start();
        form.close();
    });
    buttonNamed(form, "Button5")->click();

    QVERIFY(responsive);
    QCOMPARE(deepest, rxpanel::ConsoleWindow::MaxNestedCaptures);
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(form.capturesRunning(), 0);
    QVERIFY(!form.isVisible());
}

// One frame head and 100 samples, then silence: the capture waits for the
// rest as on a silent line, "Стоп" ends it, and the plot holds nothing but
// the samples that arrived.
void FaultRunsTest::streamThatStopsMidFramePlotsNothingStale()
{
    FreePorts ports{"COM1"};
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();

    constexpr int Arrived = 100;
    const QByteArray fragment = QByteArray(8, 'x') + FrameStreamer::frame(0x81, 0x01, Arrived, 0x40);
    QTimer::singleShot(300, &form, [&] { ports.line("COM1").send(fragment); });
    QTimer::singleShot(1500, &form, [&] {
        QVERIFY(form.capture().synced());
        QCOMPARE(form.capture().sampleCount(), Arrived + 1); // still waiting
        buttonNamed(form, "Button2")->click();
    });
    buttonNamed(form, "Button3")->click();

    QCOMPARE(form.capture().sampleCount(), Arrived + 1);
    QVERIFY(checkBoxNamed(form, "CheckBox18")->isChecked());
    for (int i = 1; i <= Arrived; ++i)
        QCOMPARE(form.capture().samples()[std::size_t(i)], std::uint8_t(0x40));
    for (int i = Arrived + 1; i <= 766; ++i)
        QCOMPARE(form.capture().samples()[std::size_t(i)], std::uint8_t(0)); // never written
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
}

void FaultRunsTest::faultyStreamWaitsIdleUntilStop_data()
{
    QTest::addColumn<int>("stallAfterFrames");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<int>("runMs");
    QTest::addColumn<bool>("plotted");
    // Two frames, then silence: plotted, then waiting idle.
    QTest::newRow("stalled") << 2 << false << 3000 << true;
    // Bytes that never hold a sync marker: no frame, indicators untouched.
    QTest::newRow("garbage") << -1 << true << 2000 << false;
}

void FaultRunsTest::faultyStreamWaitsIdleUntilStop()
{
    QFETCH(int, stallAfterFrames);
    QFETCH(bool, garbage);
    QFETCH(int, runMs);
    QFETCH(bool, plotted);
    sim::SimulatorSettings settings = streaming();
    settings.stallAfterFrames = stallAfterFrames;
    settings.stream.garbage = garbage;
    Receiver receiver(settings);
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();

    const double load = autostartLoad(form, buttonNamed(form, "Button3"), buttonNamed(form, "Button2"), runMs);
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    if (plotted) {
        QVERIFY2(load >= 0 && load < 0.3, qPrintable(QString::number(load)));
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label10"))->isVisible());
    } else {
        QVERIFY(!form.capture().synced());
        QCOMPARE(form.capture().sampleCount(), 1);
        QVERIFY(!checkBoxNamed(form, "CheckBox18")->isChecked()); // indicators untouched
    }
}

void FaultRunsTest::receiverLaterThanTheReadTimeOut()
{
    sim::SimulatorSettings settings;
    settings.replyDelayMs = 400;
    Receiver receiver(settings);
    rxpanel::ConsoleWindow form;
    form.discoverPorts();
    form.show();

    buttonNamed(form, "Button12")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду подключения"));
    QVERIFY(labelNamed(form, "Label8")->text().isEmpty());
    // The late replies are purged by the next command, which is late as well.
    QTest::qWait(500);
    buttonNamed(form, "Button12")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Плата не подтверждает команду подключения"));
}

void FaultRunsTest::portHeldByAnotherProgram()
{
    FreePorts ports{"COM2", "COM4"};
    {
        PortHolder other(ports.dir.path() + QStringLiteral("/com2"));
        QVERIFY(other.holds());
        rxpanel::ConsoleWindow form;
        form.discoverPorts(); // skips the held port
        QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM4"));
        QCOMPARE(comboBoxNamed(form, "ComboBox2")->count(), 1);
        form.show();

        comboBoxNamed(form, "ComboBox2")->lineEdit()->selectAll();
        QTest::keyClicks(comboBoxNamed(form, "ComboBox2")->lineEdit(), QStringLiteral("COM2"));
        QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("COM порт не подключен"));
        QVERIFY(!form.port().isOpen());
    }
    monitor::MonitorWindow form;
    PortHolder other(ports.dir.path() + QStringLiteral("/com4"), PortHolder::PlainOpen);
    form.discoverPorts();
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM2"));
}

void FaultRunsTest::consoleClosedDuringEachOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("connect") << "Button12";
    QTest::newRow("write settings") << "Button1";
    QTest::newRow("Старт") << "Button5";
    QTest::newRow("Автозапуск") << "Button3";
}

void FaultRunsTest::consoleClosedDuringEachOperation()
{
    QFETCH(QString, operation);
    Receiver receiver(sim::SimulatorSettings{});
    rxpanel::ConsoleWindow form;
    form.discoverPorts();
    form.show();
    buttonNamed(form, "Button12")->click();
    if (operation == QLatin1String("Button5") || operation == QLatin1String("Button3"))
        buttonNamed(form, "Button8")->click();
    form.showStatus(QStringLiteral("ready"), seriallink::StatusTone::Neutral);

    // The close waits in the event queue until the operation lets events run.
    QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    form.findChild<QPushButton *>(operation)->click(); // returns: nothing hangs

    QVERIFY(!form.isVisible());
    QVERIFY(!form.port().isOpen());
    QVERIFY(!form.capture().running());
    QVERIFY(clock.elapsed() < 10000);
}

void FaultRunsTest::monitorClosedDuringAutostart()
{
    Receiver receiver(streaming());
    monitor::MonitorWindow form;
    form.discoverPorts();
    form.show();
    QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    buttonNamed(form, "Button3")->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Прием данных остановлен"));
    QVERIFY(!form.port().isOpen());
}

QTEST_MAIN(FaultRunsTest)
#include "tst_faultruns.moc"
