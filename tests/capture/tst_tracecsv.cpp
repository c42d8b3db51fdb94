// A trace kept as CSV: written in the export's columns, read back from any
// table that names its index and its byte, value or level, refused whole
// when damaged; extra columns appended to an export row by row, as levels.
#include "capture/TraceCsv.h"

#include <QTest>

using capture::SampleArray;

namespace {

// Every sample a different byte, so that a row read into the wrong index shows.
SampleArray rampSamples()
{
    SampleArray samples{};
    // Index 0 stays 00h. Seven is odd, so the bytes run through 256 values before one comes back:
    // sample 1 is 07h, sample 510 is 3570 mod 256 = 242.
    for (int k = 1; k <= 510; ++k)
        samples[std::size_t(k)] = std::uint8_t(k * 7);
    return samples;
}

// A table of the ramp with the given header, `row` making each line.
QByteArray table(const QByteArray &header, const std::function<QByteArray(int, std::uint8_t)> &row,
                 const QByteArray &lineEnd = "\n")
{
    QByteArray csv = header + lineEnd;
    const SampleArray samples = rampSamples();
    for (int k = 1; k <= 510; ++k)
        csv += row(k, samples[std::size_t(k)]) + lineEnd;
    return csv;
}

QByteArray number(int n)
{
    return QByteArray::number(n);
}

// The ramp's byte where a value alone cannot tell 00h from FFh.
SampleArray rampAsValues()
{
    // Bytes 00h and FFh both have the value 0, so a table without bytes reads back as 00h. In the
    // ramp that changes samples 73 and 329: 73 * 7 = 511, which wraps to 255.
    SampleArray samples = rampSamples();
    for (auto &sample : samples)
        if (sample == 0xFF)
            sample = 0x00;
    return samples;
}

} // namespace

class TraceCsvTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheExportColumns();
    void readsTables_data();
    void readsTables();
    void refusesDamagedTables_data();
    void refusesDamagedTables();
    void appendsColumnsRowByRow();
};

void TraceCsvTest::writesTheExportColumns()
{
    const QList<QByteArray> lines = capture::traceCsv(rampSamples()).split('\n');
    QCOMPARE(lines.size(), 512); // header, 510 rows, the empty rest after the last line end
    QCOMPARE(lines[0], QByteArray("index,kHz,byte,value,level"));
    // Bytes below 80h count as their negative, the others as 255 minus the byte, and the level is
    // 78 minus the value. Row 19 has byte 133, so value 122 and level -44.
    QCOMPARE(lines[1], QByteArray("1,0.046875,7,-7,85"));
    QCOMPARE(lines[19], QByteArray("19,0.890625,133,122,-44"));
    QCOMPARE(lines[510], QByteArray("510,23.906250,242,13,65"));
    QCOMPARE(lines[511], QByteArray());
}

void TraceCsvTest::readsTables_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<SampleArray>("samples");

    QTest::newRow("written here") << capture::traceCsv(rampSamples()) << rampSamples();
    // The index comes last and the names are capitalised, so columns must be found by name,
    // whatever their case.
    QTest::newRow("value only, columns reordered, CRLF") << table(
        "Value,kHz,Index", [](int k, std::uint8_t b) { return number(capture::sampleValue(b)) + ",0," + number(k); },
        "\r\n") << rampAsValues();
    QTest::newRow("level only") << table("index,level", [](int k, std::uint8_t b) {
        return number(k) + ',' + number(78 - capture::sampleValue(b));
    }) << rampAsValues();
    // Level 0 would be value 78 throughout, so a reader that took the level would not get the ramp
    // back.
    QTest::newRow("value wins over level") << table("index,level,value", [](int k, std::uint8_t b) {
        return number(k) + ",0," + number(capture::sampleValue(b));
    }) << rampAsValues();
    QTest::newRow("byte wins over value")
        << table("index,byte,value", [](int k, std::uint8_t b) { return number(k) + ',' + number(b) + ",0"; })
        << rampSamples();
    // A capture export of several frames: the first frame's rows count.
    QByteArray frames =
        table("frame,index,byte", [](int k, std::uint8_t b) { return "1," + number(k) + ',' + number(b); });
    // The second frame repeats the indices, so a reader that kept the last row of an index would
    // return 80h throughout.
    for (int k = 1; k <= 510; ++k)
        frames += "2," + number(k) + ",128\n";
    QTest::newRow("first frame of two") << frames << rampSamples();
    QTest::newRow("indices past 510 passed over")
        << table("index,byte", [](int k, std::uint8_t b) { return number(k) + ',' + number(b); }) + "511,1\n2051,9\n"
        << rampSamples();
}

void TraceCsvTest::readsTables()
{
    QFETCH(QByteArray, csv);
    QFETCH(SampleArray, samples);
    const std::optional<SampleArray> read = capture::readTraceCsv(csv);
    // QVERIFY leaves the function on failure, so the optional is read only when it holds samples.
    QVERIFY(read);
    QCOMPARE(*read, samples);
}

void TraceCsvTest::refusesDamagedTables_data()
{
    QTest::addColumn<QByteArray>("csv");
    const QByteArray whole = capture::traceCsv(rampSamples());
    // Keeps the first `lines` lines, header included: 300 leaves the header and 299 rows.
    const auto rowsLeft = [](QByteArray csv, qsizetype lines) {
        return csv.split('\n').mid(0, lines).join('\n') + '\n';
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << rowsLeft(whole, 1);
    QTest::newRow("truncated") << rowsLeft(whole, 300);
    QTest::newRow("no index column") << QByteArray(whole).replace("index,", "sample,");
    QTest::newRow("no byte, value or level column") << QByteArray(whole).replace("byte,value,level", "b,v,l");
    QTest::newRow("a row twice") << whole + "17,0.796875,119,-119\n";
    // QByteArray::replace changes nothing when the pattern is not found. These patterns must
    // follow the exact text traceCsv() writes, or the table stays whole, is read, and the test
    // fails.
    QTest::newRow("a number that is none") << QByteArray(whole).replace("\n5,0.234375,35,", "\n5,0.234375,3x5,");
    QTest::newRow("byte over 255") << QByteArray(whole).replace("\n5,0.234375,35,", "\n5,0.234375,256,");
    QTest::newRow("value beyond 127") << table(
        "index,value", [](int k, std::uint8_t) { return number(k) + (k == 9 ? ",-128" : ",0"); });
    // Level 78 is value 0. The highest level a byte can give is 78 + 127 = 205, so 206 is one too
    // many.
    QTest::newRow("level beyond the samples'")
        << table("index,level", [](int k, std::uint8_t) { return number(k) + (k == 9 ? ",206" : ",78"); });
    QTest::newRow("a short row") << QByteArray(whole).replace("\n5,0.234375,35,-35,113\n", "\n5\n");
    // The length is given because the bytes hold zeros, where a plain C string would end.
    QTest::newRow("binary bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void TraceCsvTest::refusesDamagedTables()
{
    QFETCH(QByteArray, csv);
    QVERIFY(!capture::readTraceCsv(csv));
}

void TraceCsvTest::appendsColumnsRowByRow()
{
    capture::TraceValues maximum{};
    capture::TraceValues mean{};
    // These arrays count from 0, so entry i belongs to the row with index i + 1.
    for (int i = 0; i < 510; ++i) {
        maximum[std::size_t(i)] = i;
        mean[std::size_t(i)] = -i / 4.0;
    }
    const QByteArray csv = capture::traceCsv(rampSamples());
    const QList<QByteArray> lines =
        capture::appendTraceColumns(csv, {{"maximum", maximum, 0}, {"mean8", mean, 2}}).split('\n');
    QCOMPARE(lines.size(), 512);
    // Value 0 reads 78, and higher for stronger.
    QCOMPARE(lines[0], QByteArray("index,kHz,byte,value,level,maximum,mean8"));
    QCOMPARE(lines[1], QByteArray("1,0.046875,7,-7,85,78,78.00"));
    // Row 3 takes entry 2: 78 - 2 = 76 and 78 + 0.5 = 78.50. Row 510 takes entry 509: 78 - 509 =
    // -431, so appended levels are not held to a sample's range.
    QCOMPARE(lines[3], QByteArray("3,0.140625,21,-21,99,76,78.50"));
    QCOMPARE(lines[510], QByteArray("510,23.906250,242,13,65,-431,205.25"));
    QCOMPARE(lines[511], QByteArray());
    QCOMPARE(capture::appendTraceColumns(csv, {}), csv);
}

QTEST_GUILESS_MAIN(TraceCsvTest)
#include "tst_tracecsv.moc"
