/*
 * Drives a DataFlowMeter from a hand-set clock and checks its state, text and rate, so no test
 * waits for real time. A data row gives frame arrival times and the moment of asking; the test
 * moves the clock before each frameArrived() call, because the meter is told no time with the
 * frame, and then queries it. The rows pin down the two-second silence limit, the two frames a
 * rate needs and which frames count towards it. Separate tests cover a restart after stop() and
 * the wording of a rate.
 */
#include "capture/DataFlowMeter.h"

#include <QTest>

using capture::DataFlowMeter;
using State = DataFlowMeter::State;
using Times = QList<qint64>;

namespace {

// Frames every `stepMs` from `fromMs` up to and including `toMs`.
Times every(double stepMs, qint64 fromMs, qint64 toMs)
{
    Times times;
    // Adding fractional steps gathers rounding error, so the 1e-9 of slack keeps a frame due
    // exactly at `toMs`. The 0.5 rounds to the nearest millisecond: a step of 94.34 ms gives 0,
    // 94, 189, 283.
    for (double t = double(fromMs); t <= double(toMs) + 1e-9; t += stepMs)
        times << qint64(t + 0.5);
    return times;
}

// A meter on a clock the test sets.
struct ClockedMeter {
    qint64 now = 0;
    // The lambda reads `now` through this object's address, so the meter has to be used inside the
    // ClockedMeter it was built in; a copied lambda would go on reading the first object's clock.
    DataFlowMeter meter{[this] { return now; }};
};

} // namespace

Q_DECLARE_METATYPE(State)

class DataFlowMeterTest : public QObject {
    Q_OBJECT

private slots:
    void noteAsTime_data();
    void noteAsTime();
    void stopForgetsTheRun();
    void rateText_data();
    void rateText();
};

void DataFlowMeterTest::noteAsTime_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<Times>("frames");
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");

    const QString silence = QStringLiteral("Нет данных от приемника");
    // The run starts at 0 ms in every row that starts it.
    QTest::newRow("no run") << false << Times{} << qint64(5000) << State::Idle << QString();
    QTest::newRow("no run, frames ignored") << false << every(100, 0, 1000) << qint64(1050) << State::Idle << QString();
    QTest::newRow("just started") << true << Times{} << qint64(0) << State::Waiting << QString();
    QTest::newRow("silent line, just before 2 s") << true << Times{} << qint64(1999) << State::Waiting << QString();
    QTest::newRow("silent line at 2 s") << true << Times{} << qint64(2000) << State::Silent << silence;
    QTest::newRow("one frame: no rate yet") << true << Times{500} << qint64(600) << State::Waiting << QString();
    QTest::newRow("10 frames a second") << true << every(100, 0, 2000) << qint64(2050) << State::Flowing
                                        << QStringLiteral("10,0 кадр/с");
    QTest::newRow("10.6 frames a second")
        << true << every(1000.0 / 10.6, 0, 2500) << qint64(2550) << State::Flowing << QStringLiteral("10,6 кадр/с");
    // Gaps of 1700 ms stay under the 2 s limit; two intervals in 3400 ms make 0.588, shown as 0,6.
    QTest::newRow("a slow stream still flows")
        << true << Times{0, 1700, 3400} << qint64(3500) << State::Flowing << QStringLiteral("0,6 кадр/с");
    QTest::newRow("stream stopped, just before 2 s")
        << true << every(100, 0, 1000) << qint64(2999) << State::Flowing << QStringLiteral("10,0 кадр/с");
    QTest::newRow("stream stopped 2 s ago") << true << every(100, 0, 1000) << qint64(3000) << State::Silent << silence;
    // Averaged over the whole run, 60 intervals in 6000 ms would give 10,0; the expected 5,0 comes
    // from the 200 ms spacing alone.
    QTest::newRow("the rate follows the last seconds")
        << true << every(50, 0, 2000) + every(200, 2200, 6000) << qint64(6050) << State::Flowing
        << QStringLiteral("5,0 кадр/с");
    QTest::newRow("the next frame ends the silence")
        << true << Times{2500} << qint64(2550) << State::Waiting << QString();
    // Four intervals of 250 ms make 4,0. Counting across the gap from 500 to 3000 ms would give 10
    // intervals in 4000 ms, or 2,5.
    QTest::newRow("the rate after a silence leaves the gap out")
        << true << every(100, 0, 500) + every(250, 3000, 4000) << qint64(4050) << State::Flowing
        << QStringLiteral("4,0 кадр/с");
}

void DataFlowMeterTest::noteAsTime()
{
    QFETCH(bool, started);
    QFETCH(Times, frames);
    QFETCH(qint64, askedAt);
    QFETCH(State, state);
    QFETCH(QString, text);

    ClockedMeter clocked;
    if (started)
        clocked.meter.start();
    for (qint64 at : std::as_const(frames)) {
        clocked.now = at;
        clocked.meter.frameArrived();
    }
    clocked.now = askedAt;
    QCOMPARE(clocked.meter.state(), state);
    QCOMPARE(clocked.meter.text(), text);
    // The rate must be above zero in the Flowing state and in no other.
    QCOMPARE(clocked.meter.framesPerSecond() > 0, state == State::Flowing);
}

void DataFlowMeterTest::stopForgetsTheRun()
{
    ClockedMeter clocked;
    clocked.meter.start();
    for (qint64 at : every(100, 0, 1000)) {
        clocked.now = at;
        clocked.meter.frameArrived();
    }
    clocked.meter.stop();
    QCOMPARE(clocked.meter.state(), State::Idle);
    QCOMPARE(clocked.meter.text(), QString());

    // A new run neither reports the old rate nor a silence counted from the old frames.
    clocked.now = 10'000;
    clocked.meter.start();
    clocked.now = 10'100;
    clocked.meter.frameArrived();
    QCOMPARE(clocked.meter.state(), State::Waiting);
    // One interval of 500 ms since the frame at 10'100 makes 2,0; frames of the first run must not
    // enter into it.
    clocked.now = 10'600;
    clocked.meter.frameArrived();
    QCOMPARE(clocked.meter.text(), QStringLiteral("2,0 кадр/с"));
}

void DataFlowMeterTest::rateText_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << 10.55 << QStringLiteral("10,6 кадр/с");
    QTest::newRow("whole number keeps its decimal") << 25.0 << QStringLiteral("25,0 кадр/с");
    QTest::newRow("no group separator") << 1234.5 << QStringLiteral("1234,5 кадр/с");
}

void DataFlowMeterTest::rateText()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(DataFlowMeter::rateText(rate), text);
}

QTEST_GUILESS_MAIN(DataFlowMeterTest)
#include "tst_dataflowmeter.moc"
