// Times into a recording as the user reads and types them.
#include "capture/PlaybackTime.h"

#include <QTest>

using namespace capture;

class TestPlaybackTime : public QObject {
    Q_OBJECT

private slots:
    void formatsAsTheUserReadsIt_data();
    void formatsAsTheUserReadsIt();
    void parsesWhatTheUserTypes_data();
    void parsesWhatTheUserTypes();
};

void TestPlaybackTime::formatsAsTheUserReadsIt_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("0:00");
    // The 999 ms are cut off, not rounded up to 0:02.
    QTest::newRow("parts of a second drop") << qint64(1999) << QStringLiteral("0:01");
    QTest::newRow("minutes") << qint64(754'000) << QStringLiteral("12:34");
    QTest::newRow("last second of an hour") << qint64(3'599'000) << QStringLiteral("59:59");
    // 3661 s is 1 h, 1 min and 1 s. Once there is an hour the minutes take two digits, unlike the
    // single 0 of 0:00.
    QTest::newRow("an hour on") << qint64(3'661'000) << QStringLiteral("1:01:01");
}

void TestPlaybackTime::formatsAsTheUserReadsIt()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(playbacktime::format(ms), text);
    // What is shown reads back as the whole seconds it stands for.
    QCOMPARE(playbacktime::parse(text), std::optional<qint64>(ms / 1000 * 1000));
}

void TestPlaybackTime::parsesWhatTheUserTypes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: not a time
    // Seconds alone may pass 59; the limit holds for a field with another one before it, as in
    // 1:60 below.
    QTest::newRow("seconds alone") << QStringLiteral("90") << qint64(90'000);
    QTest::newRow("minutes and seconds") << QStringLiteral("2:05") << qint64(125'000);
    // A single digit counts as whole seconds, 2 * 60 + 5 = 125, and not as the tens of 2:50.
    QTest::newRow("one digit of seconds") << QStringLiteral("2:5") << qint64(125'000);
    QTest::newRow("spaces around") << QStringLiteral(" 1:00 ") << qint64(60'000);
    QTest::newRow("hours") << QStringLiteral("1:00:30") << qint64(3'630'000);
    // Empty text must not read as 0:00.
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("words") << QStringLiteral("abc") << qint64(-1);
    QTest::newRow("seconds past 59") << QStringLiteral("1:60") << qint64(-1);
    QTest::newRow("minutes past 59 after hours") << QStringLiteral("1:60:00") << qint64(-1);
    QTest::newRow("negative") << QStringLiteral("-1:00") << qint64(-1);
    QTest::newRow("sign") << QStringLiteral("+5") << qint64(-1);
    QTest::newRow("empty field") << QStringLiteral("1::05") << qint64(-1);
    QTest::newRow("too many fields") << QStringLiteral("1:00:00:00") << qint64(-1);
    QTest::newRow("fraction") << QStringLiteral("1:30.5") << qint64(-1);
}

void TestPlaybackTime::parsesWhatTheUserTypes()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    // No row expects a negative time, which leaves -1 free to stand for std::nullopt, while 0
    // stays usable as a real time.
    QCOMPARE(playbacktime::parse(text), ms < 0 ? std::nullopt : std::optional<qint64>(ms));
}

QTEST_GUILESS_MAIN(TestPlaybackTime)
#include "tst_playbacktime.moc"
