// What a technician meets in the field, run end to end against the simulated
// receiver: a pulled cable, a stalled or garbled stream, a late receiver, a
// port that another program holds, and a window closed in the middle of
// every kind of operation. No crash, no hang, and a waiting program idles.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "seriallink/PortListBox.h"
#include "sim/SimulatorThread.h"
#include "support/CpuClock.h"
#include "support/FreePorts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

void enterAnalyzerView(rxpanel::TForm1 &form)
{
    form.Button12->click();
    form.Button8->click();
}

} // namespace

class FaultRunsTest : public QObject {
    Q_OBJECT

private slots:
    void consoleHangUpDuringAutostart();
    void monitorHangUpDuringAutostart();
    void stalledStreamStillEndsCaptures();
    void garbageStreamNeverFindsAFrame();
    void receiverLaterThanTheReadTimeOut();
    void portHeldByAnotherProgram();
    void consoleClosedDuringEachOperation_data();
    void consoleClosedDuringEachOperation();
    void monitorClosedDuringAutostart();
};

void FaultRunsTest::consoleHangUpDuringAutostart()
{
    sim::SimulatorSettings settings;
    settings.hangUpAfterMs = 2500;
    Receiver receiver(settings);
    rxpanel::TForm1 form;
    form.FormCreate();
    form.show();
    enterAnalyzerView(form);
    QCOMPARE(form.Edit2->text(), QStringLiteral("Режим анализатора включен"));

    const double load = autostartLoad(form, form.Button3, form.Button4, 4500);
    QVERIFY2(load >= 0 && load < 0.3, qPrintable(QString::number(load)));
    QVERIFY(form.Button3->isEnabled());
    QVERIFY(!form.Button4->isEnabled());
    QVERIFY(form.port().PortNumber() != 0);   // an unplugged receiver is not detected
}

void FaultRunsTest::monitorHangUpDuringAutostart()
{
    sim::SimulatorSettings settings = streaming();
    settings.hangUpAfterMs = 2000;
    Receiver receiver(settings);
    monitor::TForm1 form;
    form.FormCreate();
    form.show();

    const double load = autostartLoad(form, form.Button3, form.Button2, 4000);
    QVERIFY2(load >= 0 && load < 0.3, qPrintable(QString::number(load)));
    QVERIFY(form.Button3->isEnabled());
    QVERIFY(form.ComboBox2->isEnabled());
}

void FaultRunsTest::stalledStreamStillEndsCaptures()
{
    sim::SimulatorSettings settings = streaming();
    settings.stallAfterFrames = 2;
    Receiver receiver(settings);
    monitor::TForm1 form;
    form.FormCreate();
    form.show();

    const double load = autostartLoad(form, form.Button3, form.Button2, 3000);
    QVERIFY2(load >= 0 && load < 0.3, qPrintable(QString::number(load)));
    QVERIFY(form.Button3->isEnabled());
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label10"))->isVisible());   // plotted
}

void FaultRunsTest::garbageStreamNeverFindsAFrame()
{
    sim::SimulatorSettings settings = streaming();
    settings.stream.garbage = true;
    Receiver receiver(settings);
    monitor::TForm1 form;
    form.FormCreate();
    form.show();

    autostartLoad(form, form.Button3, form.Button2, 2000);
    QCOMPARE(form.capture().FrameSynced, std::uint8_t(0));
    QCOMPARE(form.capture().SampleCount, 1);
    QVERIFY(!form.CheckBox18->isChecked());   // indicators untouched
    QVERIFY(form.Button3->isEnabled());
}

void FaultRunsTest::receiverLaterThanTheReadTimeOut()
{
    sim::SimulatorSettings settings;
    settings.replyDelayMs = 400;
    Receiver receiver(settings);
    rxpanel::TForm1 form;
    form.FormCreate();
    form.show();

    form.Button12->click();
    QCOMPARE(form.Edit2->text(), QStringLiteral("Плата не подтверждает команду подключения"));
    QVERIFY(form.Label8->text().isEmpty());
    // The late replies are purged by the next command, which is late as well.
    QTest::qWait(500);
    form.Button12->click();
    QCOMPARE(form.Edit2->text(), QStringLiteral("Плата не подтверждает команду подключения"));
}

void FaultRunsTest::portHeldByAnotherProgram()
{
    FreePorts ports{"COM2", "COM4"};
    {
        PortHolder other(ports.dir.path() + QStringLiteral("/com2"));
        QVERIFY(other.holds());
        rxpanel::TForm1 form;
        form.FormCreate();   // skips the held port
        QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("COM4"));
        QCOMPARE(form.ComboBox2->count(), 1);
        form.show();

        form.ComboBox2->lineEdit()->selectAll();
        QTest::keyClicks(form.ComboBox2->lineEdit(), QStringLiteral("COM2"));
        QCOMPARE(form.Edit2->text(), QStringLiteral("COM порт не подключен"));
        QCOMPARE(form.port().PortNumber(), std::uint8_t(0));
    }
    monitor::TForm1 form;
    PortHolder other(ports.dir.path() + QStringLiteral("/com4"), PortHolder::PlainOpen);
    form.FormCreate();
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("COM2"));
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
    rxpanel::TForm1 form;
    form.FormCreate();
    form.show();
    form.Button12->click();
    if (operation == QLatin1String("Button5") || operation == QLatin1String("Button3"))
        form.Button8->click();
    form.Edit2Text(QStringLiteral("ready"), QStringLiteral("gray"));

    // The close waits in the event queue until the operation lets events run.
    QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    form.findChild<QPushButton *>(operation)->click();   // returns: nothing hangs

    QVERIFY(!form.isVisible());
    QCOMPARE(form.port().PortNumber(), std::uint8_t(0));
    QCOMPARE(form.capture().CaptureRunning, std::uint8_t(0));
    QVERIFY(clock.elapsed() < 10000);
}

void FaultRunsTest::monitorClosedDuringAutostart()
{
    Receiver receiver(streaming());
    monitor::TForm1 form;
    form.FormCreate();
    form.show();
    QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    form.Button3->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Edit2->text(), QStringLiteral("Прием данных остановлен"));
    QCOMPARE(form.port().PortNumber(), std::uint8_t(0));
}

QTEST_MAIN(FaultRunsTest)
#include "tst_faultruns.moc"
