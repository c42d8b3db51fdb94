// The held and averaged traces: each sample on its own, values counted as the
// plot's height counts them (the highest point has the smallest value), the
// mean over the last N captures only.
#include "capture/TraceStatistics.h"

#include <QTest>

using capture::SampleArray;
using capture::TraceStatistics;

namespace {

// A capture whose first sample is `first` and whose last (510) is `last`;
// every other sample is 00h.
SampleArray frame(int first, int last)
{
    SampleArray samples{};
    samples[1] = std::uint8_t(first);
    samples[510] = std::uint8_t(last);
    return samples;
}

using Frames = QList<QPair<int, int>>;

} // namespace

class TraceStatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void knownFramesGiveKnownTraces_data();
    void knownFramesGiveKnownTraces();
    void resetStartsAfresh();
    void averagedFramesCountAtOnce();
};

void TraceStatisticsTest::knownFramesGiveKnownTraces_data()
{
    QTest::addColumn<Frames>("frames"); // bytes of sample 1 and sample 510
    QTest::addColumn<int>("averaged");
    QTest::addColumn<QList<double>>("firstSample"); // highest, lowest, mean
    QTest::addColumn<QList<double>>("lastSample");

    QTest::newRow("one capture") << Frames{{0x0A, 0x80}} << 8 << QList<double>{-10, -10, -10}
                                 << QList<double>{127, 127, 127};
    // 81h counts as 126, FFh as 0: the byte's order is not the value's.
    QTest::newRow("bytes over 7Fh") << Frames{{0x0A, 0xFF}, {0x81, 0x00}} << 4 << QList<double>{-10, 126, 58}
                                    << QList<double>{0, 0, 0};
    QTest::newRow("samples held apart") << Frames{{0x05, 0x14}, {0x14, 0x05}} << 4 << QList<double>{-20, -5, -12.5}
                                        << QList<double>{-20, -5, -12.5};
    QTest::newRow("mean of the last 4 of 5")
        << Frames{{0x01, 0x00}, {0x02, 0x00}, {0x03, 0x00}, {0x04, 0x00}, {0x05, 0x00}} << 4
        << QList<double>{-5, -1, -3.5} << QList<double>{0, 0, 0};
    QTest::newRow("fewer captures than 32") << Frames{{0x03, 0xFE}, {0x06, 0xFE}, {0x0A, 0xFE}} << 32
                                            << QList<double>{-10, -3, -19.0 / 3} << QList<double>{1, 1, 1};
    Frames forty;
    for (int i = 1; i <= 40; ++i)
        forty << qMakePair(i, i <= 8 ? 0x80 : 0xFF); // the first 8 fall out of the mean
    QTest::newRow("40 captures, mean of 32")
        << forty << 32 << QList<double>{-40, -1, -(9 + 40) / 2.0} << QList<double>{0, 127, 0};
}

void TraceStatisticsTest::knownFramesGiveKnownTraces()
{
    QFETCH(Frames, frames);
    QFETCH(int, averaged);
    QFETCH(QList<double>, firstSample);
    QFETCH(QList<double>, lastSample);

    TraceStatistics statistics;
    statistics.setAveragedFrames(averaged);
    for (const auto &[first, last] : frames)
        statistics.add(frame(first, last));

    QCOMPARE(statistics.frameCount(), frames.size());
    const capture::TraceValues mean = statistics.mean();
    QCOMPARE((QList<double>{statistics.highest()[0], statistics.lowest()[0], mean[0]}), firstSample);
    QCOMPARE((QList<double>{statistics.highest()[509], statistics.lowest()[509], mean[509]}), lastSample);
    // Samples between them stayed 00h in every capture.
    QCOMPARE((QList<double>{statistics.highest()[254], statistics.lowest()[254], mean[254]}), (QList<double>{0, 0, 0}));
}

void TraceStatisticsTest::resetStartsAfresh()
{
    TraceStatistics statistics;
    statistics.add(frame(0x80, 0x7F)); // 127 and -127: the extremes
    statistics.add(frame(0x10, 0x10));
    statistics.reset();
    QVERIFY(statistics.isEmpty());

    statistics.add(frame(0x20, 0xF0));
    QCOMPARE(statistics.frameCount(), 1);
    QCOMPARE(statistics.highest()[0], -32.0);
    QCOMPARE(statistics.lowest()[0], -32.0);
    QCOMPARE(statistics.mean()[0], -32.0);
    QCOMPARE(statistics.highest()[509], 15.0);
    QCOMPARE(statistics.lowest()[509], 15.0);
    QCOMPARE(statistics.mean()[509], 15.0);
}

void TraceStatisticsTest::averagedFramesCountAtOnce()
{
    TraceStatistics statistics;
    statistics.setAveragedFrames(8);
    for (int byte = 1; byte <= 8; ++byte)
        statistics.add(frame(byte, 0));
    QCOMPARE(statistics.mean()[0], -4.5);
    statistics.setAveragedFrames(4); // the last four: 5 to 8
    QCOMPARE(statistics.mean()[0], -6.5);
    statistics.setAveragedFrames(16); // all eight there are
    QCOMPARE(statistics.mean()[0], -4.5);
    statistics.setAveragedFrames(0); // no fewer than one
    QCOMPARE(statistics.averagedFrames(), 1);
    QCOMPARE(statistics.mean()[0], -8.0);
}

QTEST_GUILESS_MAIN(TraceStatisticsTest)
#include "tst_tracestatistics.moc"
