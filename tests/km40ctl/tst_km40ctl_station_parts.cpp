// The station's parts that need no receiver: a spectrum held against its
// limits, the report that keeps every attempt, the yield read from it, and
// the progress lines as a terminal shows them.
#include "km40ctl/SpectrumCheck.h"
#include "km40ctl/StationProgress.h"
#include "km40ctl/TestReport.h"
#include "km40ctl/YieldSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

using km40ctl::SpectrumCheck;
using km40ctl::SpectrumLimits;
using km40ctl::TestReport;
using km40ctl::UnitAttempt;
using km40ctl::Verdict;

// Qt Test runs each private slot as a test case. A slot ending in _data runs before its namesake
// and supplies that test's rows, so the two names must stay in step.
class Km40ctlStationPartsTest : public QObject {
    Q_OBJECT

private slots:
    void spectrumAgainstItsLimits_data();
    void spectrumAgainstItsLimits();
    void reportKeepsEveryAttempt();
    void reportThatIsNoReportIsRefused_data();
    void reportThatIsNoReportIsRefused();
    void yieldCountsEachUnitByItsLastAttempt();
    void terminalShowsALineAUnitAndThePromptUnderThem();
    void logShowsTheStepsOnly();
};

namespace {

// A frame of samples whose levels are `floor` (file scale: level = 78 - value),
// with the samples from `peakFrom` to `peakTo` at `peak`.
capture::SampleArray frameOf(int floor, int peakFrom = 0, int peakTo = -1, int peak = 0)
{
    // Turns a level back into the byte that stands for it. Level 60 gives value 18 and byte 237,
    // -22 gives value 100 and byte 155. A level above 78 has a negative value, stored without its
    // sign: level 80 becomes byte 2.
    const auto sampleOf = [](int level) {
        const int value = 78 - level;
        return std::uint8_t(value <= 0 ? -value : 255 - value);
    };
    // Index 0, outside the filled range 1..510, stays at byte 0, which on this scale is level 78.
    // A check that counted it would report a peak of 78 in frames that hold nothing above -22.
    capture::SampleArray samples{};
    // With the default arguments peakTo lies below peakFrom, so no sample takes the peak level and
    // the frame is flat.
    for (int k = 1; k <= 510; ++k)
        samples[std::size_t(k)] = sampleOf(k >= peakFrom && k <= peakTo ? peak : floor);
    return samples;
}

UnitAttempt attemptOf(const QString &serial, const QString &port, Verdict verdict, const QString &failedStep = {},
                      const QString &errorCode = {})
{
    UnitAttempt unit;
    unit.port = port;
    // An empty serial leaves the USB identity unset rather than set with an empty number. The
    // report then has to name the unit by its port.
    if (!serial.isEmpty()) {
        unit.usb = seriallink::UsbIdentity{};
        unit.usb->serialNumber = serial;
    }
    unit.verdict = verdict;
    unit.failedStep = failedStep;
    unit.errorCode = errorCode;
    return unit;
}

// What a terminal shows after `output`: carriage return, line feed, the
// cursor up (ESC [ n A) and the erase to the end of the screen (ESC [ J).
QStringList screenAfter(const QString &output)
{
    // Replays the output character by character onto a grid of rows. There is no width here, so an
    // overlong line stays on one row instead of wrapping, and the tests see the cut made by the
    // progress code itself.
    QStringList rows{QString()};
    int row = 0;
    int column = 0;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const QChar c = output.at(i);
        if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            // A line feed also returns to column 0. It adds a row only at the bottom; higher up it
            // just moves down and leaves the text there standing.
            ++row;
            column = 0;
            if (row == rows.size())
                rows << QString();
        } else if (c == QChar(0x1B)) {
            // Skips ESC and the bracket, then takes the digits as the count; without digits the
            // count is 1. The sequence must be complete in the output, as its final letter is read
            // right after the digits.
            qsizetype end = i + 2;
            while (end < output.size() && output.at(end).isDigit())
                ++end;
            const int count = end > i + 2 ? output.mid(i + 2, end - i - 2).toInt() : 1;
            if (output.at(end) == u'A') {
                row = std::max(0, row - count);
            } else if (output.at(end) == u'J') {
                // Erasing starts at the cursor: the text to its left and the rows above it stay.
                rows[row].truncate(column);
                while (rows.size() > row + 1)
                    rows.removeLast();
            }
            // Leaves the index on the final letter, so that the loop's own increment steps past
            // the whole sequence.
            i = end;
        } else {
            QString &line = rows[row];
            // Pads a short line with spaces up to the cursor. The replace below then overwrites
            // the character in that column, or appends when the cursor is at the line's end.
            if (line.size() <= column)
                line = line.leftJustified(column, u' ');
            line.replace(column, 1, c);
            ++column;
        }
    }
    // Drops empty rows at the bottom, so a cursor left on a fresh line doesn't count as a shown
    // row.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Returns everything written to the file since it was created, not just what is new since the last
// call. Reading leaves the position at the end of the file.
QString written(std::FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    // Collects the bytes before decoding, because a Cyrillic letter takes two bytes in UTF-8 and
    // could be split between two reads.
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

} // namespace

void Km40ctlStationPartsTest::spectrumAgainstItsLimits_data()
{
    // The column names and types must match the QFETCH and QTEST uses in the test function.
    QTest::addColumn<std::vector<capture::SampleArray>>("frames");
    QTest::addColumn<double>("fromKHz");
    QTest::addColumn<double>("toKHz");
    QTest::addColumn<double>("floorMax");
    QTest::addColumn<double>("maskLevel"); // NaN: no mask
    QTest::addColumn<bool>("floorPassed");
    QTest::addColumn<bool>("maskPassed");
    QTest::addColumn<double>("noiseFloor");
    QTest::addColumn<int>("peakFrame");
    QTest::addColumn<int>("peakLevel");
    QTest::addColumn<int>("overMask");

    const double noMask = std::nan("");
    // A carrier of 11 samples (indices 100..110, 4.69..5.16 kHz) at level 60.
    const std::vector<capture::SampleArray> carrier{frameOf(-22), frameOf(-22, 100, 110, 60)};
    // Only 11 of the 1020 samples are raised, so the median stays at exactly -22, where a mean
    // would rise to about -21.1. Frames are numbered from 1, hence peak frame 2.
    QTest::newRow("floor and carrier under the limits")
        << carrier << 0.0 << 24.0 << -10.0 << 70.0 << true << true << -22.0 << 2 << 60 << 0;
    // All 11 carrier samples exceed the mask of 50 by 10, while the floor verdict is unaffected:
    // the two limits are judged separately.
    QTest::newRow("the carrier over the mask, in its frame")
        << carrier << 0.0 << 24.0 << -10.0 << 50.0 << true << false << -22.0 << 2 << 60 << 11;
    // The range starts above the carrier's last sample at 5.16 kHz, so peak and mask ignore it.
    // Both frames then peak at -22, and the first one is reported.
    QTest::newRow("the carrier left out by the range")
        << carrier << 6.0 << 24.0 << -10.0 << 50.0 << true << true << -22.0 << 1 << -22 << 0;
    QTest::newRow("a floor too high") << std::vector<capture::SampleArray>{frameOf(-5)} << 0.0 << 24.0 << -10.0
                                      << noMask << false << true << -5.0 << 1 << -5 << 0;
    // Samples 1..255 are at 0 and the other 255 at -30. With an even count the median is the mean
    // of the two middle values, (-30 + 0) / 2 = -15, which is under the limit of -10.
    QTest::newRow("the floor is the median: half the band high")
        << std::vector<capture::SampleArray>{frameOf(-30, 1, 255, 0)} << 0.0 << 24.0 << -10.0 << noMask << true << true
        << -15.0 << 1 << 0 << 0;
}

void Km40ctlStationPartsTest::spectrumAgainstItsLimits()
{
    QFETCH(std::vector<capture::SampleArray>, frames);
    QFETCH(double, fromKHz);
    QFETCH(double, toKHz);
    QFETCH(double, floorMax);
    QFETCH(double, maskLevel);
    SpectrumLimits limits;
    limits.fromKHz = fromKHz;
    limits.toKHz = toKHz;
    limits.noiseFloorMax = floorMax;
    // NaN never compares equal, even to itself, so isnan is the test for it. Without a mask the
    // list stays empty, and the check is expected to pass with no samples over.
    if (!std::isnan(maskLevel))
        limits.maskLevels.assign(510, maskLevel);
    const SpectrumCheck check = km40ctl::checkSpectrum(frames, limits);
    QTEST(check.floorPassed, "floorPassed");
    QTEST(check.maskPassed, "maskPassed");
    QTEST(check.noiseFloor, "noiseFloor");
    QTEST(check.peakFrame, "peakFrame");
    QTEST(check.peakLevel, "peakLevel");
    QTEST(check.samplesOverMask, "overMask");
    QCOMPARE(check.frames, int(frames.size()));
}

void Km40ctlStationPartsTest::reportKeepsEveryAttempt()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // A report another tool added a key to: kept.
    file.write(R"({"format": "km40ctl-test-report", "version": 1, "line": "L3",
                   "units": [{"unit": "A1", "attempts": [{"verdict": "fail", "note": "by hand"}]}]})");
    // The report is read back by file name, so the text must leave this object's buffer first.
    file.flush();
    QString error;
    std::optional<TestReport> report = TestReport::read(file.fileName(), error);
    QVERIFY2(report, qPrintable(error));
    UnitAttempt again = attemptOf("A1", "COM1", Verdict::Pass);
    UnitAttempt other = attemptOf(QString(), "COM2", Verdict::Fail, "verify", "not-kept");
    report->append(again);
    report->append(other);
    // Appending writes the attempt number back into the argument. A1 already has one attempt in
    // the file and gets 2; COM2 is new and gets 1.
    QCOMPARE(again.attempt, 2);
    QCOMPARE(other.attempt, 1);

    const QJsonObject top = QJsonDocument::fromJson(report->toJson()).object();
    QCOMPARE(top.value("line").toString(), "L3");
    const QJsonArray units = top.value("units").toArray();
    QCOMPARE(units.size(), 2);
    const QJsonArray first = units[0].toObject().value("attempts").toArray();
    QCOMPARE(first.size(), 2);
    QCOMPARE(first[0].toObject().value("note").toString(), "by hand");
    QCOMPARE(first[1].toObject().value("attempt").toInt(), 2);
    QCOMPARE(first[1].toObject().value("port").toString(), "COM1");
    // Without a serial number the port names the unit.
    QCOMPARE(units[1].toObject().value("unit").toString(), "COM2");
    QCOMPARE(units[1].toObject().value("attempts")[0].toObject().value("failedStep").toString(), "verify");

    // No file yet: an empty report, written at the end of the first run.
    QVERIFY(TestReport::read(file.fileName() + ".new", error));
}

void Km40ctlStationPartsTest::reportThatIsNoReportIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // Positions are line and column, both counted from 1: the stray x follows a line break and two
    // spaces, hence 2:3.
    QTest::newRow("not JSON") << QByteArray("{\"format\": \n  x}")
                              << "r.json:2:3: not JSON: illegal number; it is left as it is";
    QTest::newRow("another format") << QByteArray("{\"format\": \"junit\"}")
                                    << "r.json:1:1: not a km40ctl test report: no \"format\": \"km40ctl-test-report\"; "
                                       "it is left as it is";
    // Column 12 of the second line is the opening brace of the unit itself, so the message points
    // at the faulty entry and not at the start of the file.
    QTest::newRow("a unit without attempts")
        << QByteArray("{\"format\": \"km40ctl-test-report\",\n \"units\": [{\"unit\": \"A1\"}]}")
        << "r.json:2:12: not a km40ctl test report: a unit needs \"unit\" and \"attempts\"; it is left as it is";
}

void Km40ctlStationPartsTest::reportThatIsNoReportIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QString told;
    QVERIFY(!TestReport::parse(text, "r.json", told));
    QCOMPARE(told, error);
}

void Km40ctlStationPartsTest::yieldCountsEachUnitByItsLastAttempt()
{
    TestReport report;
    QList<UnitAttempt> attempts{
        attemptOf("A1", "COM1", Verdict::Fail, "jumper-test open"), // fixed and passed at the second attempt
        attemptOf("A2", "COM2", Verdict::Pass),
        attemptOf("A3", "COM3", Verdict::Fail, "spectrum"),
        attemptOf("A4", "COM4", Verdict::Error, QString(), "port-busy"),
        attemptOf("A1", "COM1", Verdict::Pass),
        attemptOf("A5", "COM5", Verdict::Fail, "spectrum"),
    };
    // The order matters: A1's pass has to come after its failure to be its last attempt.
    for (UnitAttempt &attempt : attempts)
        report.append(attempt);
    const km40ctl::YieldSummary yield = km40ctl::YieldSummary::of(report);
    // A1 and A2 end with a pass, giving 2 of 5 or 0.4, but only A2 passed at its first attempt.
    // A1's jumper failure is missing from failedBy because a later pass replaced it, and A4, which
    // has no failed step, is counted under its error code.
    QCOMPARE(yield.units, 5);
    QCOMPARE(yield.passed, 2);
    QCOMPARE(yield.failed(), 3);
    QCOMPARE(yield.attempts, 6);
    QCOMPARE(yield.firstPass, 1);
    QCOMPARE(yield.failedBy, (QList<QPair<QString, int>>{{"spectrum", 2}, {"port-busy", 1}}));
    QCOMPARE(yield.toText(),
             "units: 5\npassed: 2\nfailed: 3\nyield: 0.4\nattempts: 6\nfirstPass: 1\n"
             "failedBy: spectrum: 2\nfailedBy: port-busy: 1\n");
}

void Km40ctlStationPartsTest::terminalShowsALineAUnitAndThePromptUnderThem()
{
    std::FILE *file = std::tmpfile();
    QVERIFY(file);
    {
        // The inner block ends the progress object before the file it writes to is closed.
        km40ctl::StationProgress progress(file, 60, false);
        const int first = progress.addUnit("COM1:");
        const int second = progress.addUnit("COM2:");
        progress.setLine(first, "COM1 KM40A: identify", true);
        progress.setLine(second, "COM2 KM40B: spectrum 12/20", true);
        progress.message("km40ctl: COM3: busy: not tested");
        progress.showPrompt("COM1 KM40A: разомкните перемычки J0 и J1 и нажмите Enter");
        QCOMPARE(screenAfter(written(file)),
                 (QStringList{"km40ctl: COM3: busy: not tested", "COM1 KM40A: identify", "COM2 KM40B: spectrum 12/20",
                              "COM1 KM40A: разомкните перемычки J0 и J1 и нажмите Enter"}));
        // C requires a repositioning between reading a stream and writing to it, unless the read
        // reached the end of the file. The echo has to land after what is already shown.
        std::fseek(file, 0, SEEK_END);
        std::fputs("\r\n", file); // the terminal's echo of the operator's Enter
        // The echoed line feed has moved the cursor one row below the prompt, so the redraw must
        // allow for it; otherwise part of the prompt or a stale unit line would remain in the
        // final screen.
        progress.promptAnswered();
        progress.setLine(first, "COM1 KM40A: jumper-test open: pass and a long message that does not fit the line",
                         true);
        progress.end();
    }
    // The 80-character line is cut to 58 characters and an ellipsis, 59 in all, one less than the
    // width of 60. The prompt is gone, while the message stays above the units.
    QCOMPARE(
        screenAfter(written(file)),
        (QStringList{"km40ctl: COM3: busy: not tested", "COM1 KM40A: jumper-test open: pass and a long message that…",
                     "COM2 KM40B: spectrum 12/20"}));
    std::fclose(file);
}

void Km40ctlStationPartsTest::logShowsTheStepsOnly()
{
    std::FILE *file = std::tmpfile();
    QVERIFY(file);
    {
        // With width 0 lines are written plainly, one after another. Only the setLine calls
        // passing true reach the output: the 1/20 progress does not, nor does the label given to
        // addUnit.
        km40ctl::StationProgress progress(file, 0, false);
        const int unit = progress.addUnit("COM1:");
        progress.setLine(unit, "COM1 KM40A: spectrum", true);
        progress.setLine(unit, "COM1 KM40A: spectrum 1/20", false);
        progress.setLine(unit, "COM1 KM40A: spectrum: pass", true);
        progress.showPrompt("COM1 KM40A: замкните перемычки J0 и J1 и нажмите Enter");
    }
    // Compares the raw text instead of a replayed screen, so a stray escape sequence or carriage
    // return would fail the test.
    QCOMPARE(written(file),
             "COM1 KM40A: spectrum\nCOM1 KM40A: spectrum: pass\n"
             "COM1 KM40A: замкните перемычки J0 и J1 и нажмите Enter\n");
    std::fclose(file);
}

// Supplies main() with an application object that needs no display. The moc file is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(Km40ctlStationPartsTest)
#include "tst_km40ctl_station_parts.moc"
